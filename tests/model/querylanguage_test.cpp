#include <support/model/documentfixture.h>

#include <model/address.h>
#include <model/searchquery.h>

#include <gtest/gtest.h>

#include <thread>

using namespace Qt::StringLiterals;

namespace tarnwick {
namespace {

using platform::Predicate;
using Op = DefaultOperator;

QString render(const QList<Token<Op>> &tokens)
{
    QStringList parts;
    for (const Token<Op> &token : tokens) {
        switch (token.kind) {
        case Token<Op>::Kind::bracket:
            parts.append(token.isOpening ? u"("_s : u")"_s);
            break;
        case Token<Op>::Kind::value:
            parts.append(u"["_s + token.text + u"]"_s);
            break;
        case Token<Op>::Kind::op:
            parts.append(token.op == Op::And ? u"&"_s : token.op == Op::Or ? u"|"_s : u"!"_s);
            break;
        }
    }
    return parts.join(u' ');
}

QList<Token<Op>> tokenize(const QString &text, bool caseSensitive = false)
{
    const DefaultSearchQueryFactory factory(DefaultOption::caseInsensitive);
    Tokenizer<Op> tokenizer(factory.operators(), Op::And);
    tokenizer.setCaseSensitive(caseSensitive);
    return tokenizer.tokenize(text);
}

struct TokenCase {
    QString text;
    QString tokens;
    bool caseSensitive = false;
};

TEST(QueryTokenizer, TokensOfTypedTexts)
{
    // Q is the straight double quote; & | ! stand for and, or, not, written or implicit.
    const QList<TokenCase> cases = {
        {u""_s, u""_s},
        {u"   "_s, u""_s},
        {u"invoice \"credit note\" NOT (paid OR open)"_s,
         u"[invoice] & [credit note] & ! ( [paid] | [open] )"_s},
        {u"AND"_s, u"[AND]"_s},
        {u"a AND"_s, u"[a] & [AND]"_s},
        {u"AND a"_s, u"[AND] & [a]"_s},
        {u"( AND a )"_s, u"( [AND] & [a] )"_s},
        {u"NOT"_s, u"[NOT]"_s},
        {u"a NOT"_s, u"[a] & [NOT]"_s},
        {u"NOT a"_s, u"! [a]"_s},
        {u"a NOT b"_s, u"[a] & ! [b]"_s},
        {u"a OR NOT b"_s, u"[a] | ! [b]"_s},
        {u"a AND AND b"_s, u"[a] & [AND] & [b]"_s},
        {u"a and b"_s, u"[a] & [b]"_s},
        {u"a and b"_s, u"[a] & [and] & [b]"_s, true},
        {u"a&b"_s, u"[a&b]"_s},
        {u"!a"_s, u"[!a]"_s},
        {u"\"AND\""_s, u"[AND]"_s},
        {u"\"\""_s, u""_s},
        {u"\"a b"_s, u"[\"a] & [b]"_s},
        {u"\"ab\"cd"_s, u"[\"ab\"cd]"_s},
        {u"a(\"x y\")"_s, u"[a(] & [x y] & [)]"_s},
        {u"f(x)"_s, u"[f(x)]"_s},
        {u"(a"_s, u"[(a]"_s},
        {u"(a b)c"_s, u"[(a] & [b)c]"_s},
        {u"((a)"_s, u"[(] & ( [a] )"_s},
        {u"()"_s, u"( )"_s},
        {u"(a) (b)"_s, u"( [a] ) & ( [b] )"_s},
        {u"a (b)"_s, u"[a] & ( [b] )"_s},
        {u"(a) b"_s, u"( [a] ) & [b]"_s},
        {u"a\tb"_s, u"[a\tb]"_s},
        // A space or bracket with a combining mark is one character and neither.
        {u"a \u0301b"_s, u"[a \u0301b]"_s},
        {u"(\u0301a)"_s, u"[(\u0301a)]"_s},
        {u"a (\u0301b c)"_s, u"[a] & [(\u0301b] & [c)]"_s},
    };
    for (const TokenCase &row : cases)
        EXPECT_EQ(render(tokenize(row.text, row.caseSensitive)), row.tokens)
            << row.text.toStdString();
}

QString render(const QList<ReversePolishNotation::QueryItem<Op>> &items)
{
    QStringList parts;
    for (const auto &item : items) {
        if (!item.isOperator)
            parts.append(u"["_s + item.value + u"]"_s);
        else
            parts.append(item.op == Op::And ? u"&"_s : item.op == Op::Or ? u"|"_s : u"!"_s);
    }
    return parts.join(u' ');
}

QList<Token<Op>> parseTokens(const QString &written)
{
    QList<Token<Op>> tokens;
    for (const QString &part : written.split(u' ', Qt::SkipEmptyParts)) {
        if (part == u"("_s || part == u")"_s)
            tokens.append(Token<Op>::bracket(part == u"("_s));
        else if (part == u"&"_s)
            tokens.append(Token<Op>::makeOperator(Op::And));
        else if (part == u"|"_s)
            tokens.append(Token<Op>::makeOperator(Op::Or));
        else if (part == u"!"_s)
            tokens.append(Token<Op>::makeOperator(Op::Not));
        else
            tokens.append(Token<Op>::value(part.mid(1, part.size() - 2).replace(u'_', u' ')));
    }
    return tokens;
}

TEST(PostfixConversion, OperatorsFollowTheirOperands)
{
    const QList<std::pair<QString, QString>> cases = {
        {u"[a] & [b] | [d]"_s, u"[a] [b] & [d] |"_s},
        {u"[a] | [b] & [d]"_s, u"[a] [b] [d] & |"_s},
        {u"! [a] & [b]"_s, u"[a] ! [b] &"_s},
        {u"! ! [a]"_s, u"[a] ! !"_s},
        {u"[a] & ( [b] | [d] )"_s, u"[a] [b] [d] | &"_s},
        {u"[invoice] & [credit_note] & ! ( [paid] | [open] )"_s,
         u"[invoice] [credit note] & [paid] [open] | ! &"_s},
        {u"( ) & [a]"_s, u"[a] &"_s},
        {u""_s, u""_s},
        {u"[a]"_s, u"[a]"_s},
        {u"[a] & [b] & [d]"_s, u"[a] [b] & [d] &"_s},
        {u"( ( [a] | [b] ) & [d] )"_s, u"[a] [b] | [d] &"_s},
    };
    for (const auto &[tokens, postfix] : cases)
        EXPECT_EQ(render(ReversePolishNotation::convert(parseTokens(tokens))), postfix)
            << tokens.toStdString();
}

Predicate leaf(const QString &value)
{
    return Predicate::format(u"title == %@"_s, value);
}

Predicate both(const Predicate &a, const Predicate &b)
{
    return Predicate::andPredicate({a, b});
}

TEST(DefaultPredicateBuilder, BuildsTheCompoundOfATypedQuery)
{
    const DefaultPredicateBuilder builder(DefaultOption::caseInsensitive, leaf);
    const DefaultPredicateBuilder orBuilder(
        DefaultOption::caseInsensitive | DefaultOption::implicitOr, leaf);
    const DefaultPredicateBuilder strictBuilder({}, leaf);

    struct Case {
        const DefaultPredicateBuilder *builder;
        QString text;
        std::optional<Predicate> expected;
    };
    const QList<Case> cases = {
        {&builder, u""_s, std::nullopt},
        {&builder, u"   "_s, std::nullopt},
        {&builder, u"a"_s, leaf(u"a"_s)},
        {&builder, u"a b"_s, both(leaf(u"b"_s), leaf(u"a"_s))},
        {&orBuilder, u"a b"_s, Predicate::orPredicate({leaf(u"b"_s), leaf(u"a"_s)})},
        {&builder, u"a OR b AND d"_s,
         Predicate::orPredicate({both(leaf(u"d"_s), leaf(u"b"_s)), leaf(u"a"_s)})},
        {&builder, u"NOT a"_s, Predicate::notPredicate(leaf(u"a"_s))},
        {&builder, u"and"_s, leaf(u"and"_s)},
        {&strictBuilder, u"a and b"_s, both(leaf(u"b"_s), both(leaf(u"and"_s), leaf(u"a"_s)))},
        {&builder, u"a AND ()"_s, std::nullopt},
        {&builder, u"() a"_s, std::nullopt},
        {&builder, u"a () b"_s, std::nullopt},
        {&builder, u"(a) (b)"_s, both(leaf(u"b"_s), leaf(u"a"_s))},
        {&builder, u"invoice \"credit note\" NOT (paid OR open)"_s,
         both(Predicate::notPredicate(Predicate::orPredicate({leaf(u"open"_s), leaf(u"paid"_s)})),
              both(leaf(u"credit note"_s), leaf(u"invoice"_s)))},
    };
    for (const Case &row : cases) {
        const std::optional<Predicate> built = row.builder->predicate(row.text);
        ASSERT_EQ(built.has_value(), row.expected.has_value()) << row.text.toStdString();
        if (built) {
            EXPECT_TRUE(*built == *row.expected) << row.text.toStdString();
        }
    }
}

TEST(DefaultPredicateBuilder, BuildsOnSeveralThreadsAtOnce)
{
    const DefaultPredicateBuilder builder(DefaultOption::caseInsensitive, leaf);
    const QString text = u"invoice \"credit note\" NOT (paid OR open) a|b"_s;
    const Predicate expected = *builder.predicate(text);
    std::atomic<int> different = 0;
    auto work = [&] {
        for (int i = 0; i < 200; ++i) {
            if (!(*builder.predicate(text) == expected))
                ++different;
        }
    };
    std::thread first(work);
    std::thread second(work);
    first.join();
    second.join();
    EXPECT_EQ(different.load(), 0);
}

TEST(DefaultFilterBlockBuilder, AgreesWithThePredicateAndStopsEarly)
{
    QStringList asked;
    const DefaultFilterBlockBuilder<QString> builder(
        DefaultOption::caseInsensitive, [&asked](const QString &value) {
            return std::function<bool(const QString &)>([&asked, value](const QString &item) {
                asked.append(value);
                return item.contains(value);
            });
        });

    const auto orFilter = builder.filter(u"a OR b"_s);
    ASSERT_TRUE(orFilter);
    // The right-hand operand is tried first; when it holds, the left one is not asked.
    EXPECT_TRUE((*orFilter)(u"b"_s));
    EXPECT_EQ(asked, QStringList{u"b"_s});

    asked.clear();
    const auto andFilter = builder.filter(u"a b"_s);
    EXPECT_FALSE((*andFilter)(u"a"_s));
    EXPECT_EQ(asked, QStringList{u"b"_s});

    const auto notFilter = builder.filter(u"NOT (x OR y) z"_s);
    EXPECT_TRUE((*notFilter)(u"z"_s));
    EXPECT_FALSE((*notFilter)(u"zy"_s));
    EXPECT_FALSE(builder.filter(u"a AND ()"_s));
}

// A payment of \a document whose search text is \a text.
Payment *searchedPayment(test::DocumentFixture &document, const QString &text)
{
    Payment *made = Payment::insertNew(*document.context);
    made->setSearchString(text);
    return made;
}

TEST(PaymentSearchPredicate, MatchesWordStartsLiterally)
{
    test::DocumentFixture fixture;
    struct Case {
        QString text;
        QString value;
        bool matches;
    };
    const QList<Case> cases = {
        {u"Anna Muster"_s, u"ann"_s, true},
        {u"Joanna Muster"_s, u"ann"_s, false},
        {u"Kunde ANNA"_s, u"ann"_s, true},
        {u"Rechnung credit note 5"_s, u"credit note"_s, true},
        {u"discredit note"_s, u"credit note"_s, false},
        {u"Rate 1.5 Prozent"_s, u"1.5"_s, true},
        {u"Rate 125 Prozent"_s, u"1.5"_s, false},
        {u"Teil (a) fertig"_s, u"(a)"_s, true},
        {u"a+b Werbung"_s, u"a+b"_s, true},
        {u"aab Werbung"_s, u"a+b"_s, false},
        {u"Preis 50$"_s, u"50$"_s, true},
        {u"Preis 50"_s, u"50$"_s, false},
        {u"x|y"_s, u"x|y"_s, true},
        {u"y"_s, u"x|y"_s, false},
        {u"Text"_s, u"("_s, false},
    };
    for (const Case &row : cases) {
        Payment *payment = searchedPayment(fixture, row.text);
        EXPECT_EQ(paymentSearchPredicate(row.value).evaluate(payment), row.matches)
            << row.text.toStdString() << " / " << row.value.toStdString();
    }
}

TEST(PaymentSearchPredicate, SearchesAddressesAndTheDateText)
{
    test::DocumentFixture fixture;
    Payment *payment = searchedPayment(fixture, u"Miete"_s);
    Address *creditor = Address::insertNew(*fixture.context);
    creditor->setName(u"Anna"_s);
    creditor->setSearchString(u"Anna Beispiel Zürich"_s);
    payment->setCreditorAddress(creditor);
    payment->setSearchDateString(u"31. März 2025"_s);

    EXPECT_TRUE(paymentSearchPredicate(u"zür"_s).evaluate(payment));
    EXPECT_TRUE(paymentSearchPredicate(u"arz"_s).evaluate(payment));
    EXPECT_TRUE(paymentSearchPredicate(u"ärz 20"_s).evaluate(payment));
    // No creditor agent or final creditor: the payment's own text still finds it.
    EXPECT_TRUE(paymentSearchPredicate(u"mie"_s).evaluate(payment));
    EXPECT_FALSE(paymentSearchPredicate(u"iete"_s).evaluate(payment));

    const DefaultPredicateBuilder builder(DefaultOption::caseInsensitive, paymentSearchPredicate);
    EXPECT_TRUE(builder.predicate(u"anna NOT (bern OR basel)"_s)->evaluate(payment));
    EXPECT_FALSE(builder.predicate(u"anna bern"_s)->evaluate(payment));
}

} // namespace
} // namespace tarnwick
