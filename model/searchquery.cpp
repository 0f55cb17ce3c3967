#include "searchquery.h"

using namespace Qt::StringLiterals;

namespace tarnwick {

DefaultSearchQueryFactory::DefaultSearchQueryFactory(DefaultOptions options)
    : SearchQueryFactory<DefaultOperator>(
          {{DefaultOperator::And, {u"AND"_s, u"&"_s}},
           {DefaultOperator::Or, {u"OR"_s, u"|"_s}},
           {DefaultOperator::Not, {u"NOT"_s, u"!"_s}}},
          options.testFlag(DefaultOption::implicitOr) ? DefaultOperator::Or : DefaultOperator::And)
    , m_options(options)
{
    setCaseSensitive(!options.testFlag(DefaultOption::caseInsensitive));
}

DefaultPredicateBuilder::DefaultPredicateBuilder(
    DefaultOptions options, std::function<platform::Predicate(const QString &)> predicate)
    : factory(options)
{
    using platform::Predicate;
    builder.value = std::move(predicate);
    builder.binary = [](Predicate first, DefaultOperator op, Predicate second) {
        switch (op) {
        case DefaultOperator::And:
            return Predicate::andPredicate({first, second});
        case DefaultOperator::Or:
            return Predicate::orPredicate({first, second});
        case DefaultOperator::Not:
            break;
        }
        return first;
    };
    builder.unary = [](DefaultOperator, Predicate operand) {
        return Predicate::notPredicate(operand);
    };
}

std::optional<platform::Predicate> DefaultPredicateBuilder::predicate(const QString &text) const
{
    SearchQuery<DefaultOperator> query = factory.query(text);
    const auto &trees = query.queryOperators();
    if (trees.isEmpty())
        return std::nullopt;
    return builder.build(trees.first());
}

QString escapedForPattern(const QString &value)
{
    QString result = value;
    // The backslash goes first so that the backslashes added for the others stay single.
    for (const QChar ch : u"\\()[].*?+^${}|"_s)
        result.replace(ch, QString(u'\\') + ch);
    return result;
}

QString wordPattern(const QString &escaped)
{
    return u"(^"_s + escaped + u".*)|(.*\\s+"_s + escaped + u".*)"_s;
}

platform::Predicate paymentSearchPredicate(const QString &value)
{
    const QString pattern = wordPattern(escapedForPattern(value));
    return platform::Predicate::format(
        u"searchString matches[c] %@ or creditorAddress.searchString matches[c] %@ or "
        u"creditorAgentAddress.searchString matches[c] %@ or "
        u"ultimateCreditorAddress.searchString matches[c] %@ or searchDateString contains[cd] %@"_s,
        pattern, pattern, pattern, pattern, value);
}

} // namespace tarnwick
