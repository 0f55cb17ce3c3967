#pragma once

#include "querytokenizer.h"

#include <platform/store/predicate.h>

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>

namespace tarnwick {

/// The operators of the search fields: NOT binds tighter than AND, AND tighter than OR.
enum class DefaultOperator { Not = 0, And = 1, Or = 2 };

constexpr int precedence(DefaultOperator op)
{
    return 3 - static_cast<int>(op);
}
constexpr OperatorType operatorType(DefaultOperator op)
{
    return op == DefaultOperator::Not ? OperatorType::unary : OperatorType::binary;
}

/// Puts a token list into postfix order (operators after their operands, no brackets).
namespace ReversePolishNotation {

template<typename Op>
struct QueryItem {
    bool isOperator = false;
    QString value;
    Op op{};

    static QueryItem makeValue(const QString &text) { return {false, text, {}}; }
    static QueryItem makeOperator(Op op) { return {true, {}, op}; }

    friend bool operator==(const QueryItem &, const QueryItem &) = default;
};

template<typename Op>
QList<QueryItem<Op>> convert(const QList<Token<Op>> &tokens)
{
    // An operator on the stack, or none for an opening bracket.
    QList<std::optional<Op>> stack;
    QList<QueryItem<Op>> output;
    for (const Token<Op> &token : tokens) {
        switch (token.kind) {
        case Token<Op>::Kind::value:
            output.append(QueryItem<Op>::makeValue(token.text));
            break;
        case Token<Op>::Kind::bracket:
            if (token.isOpening) {
                stack.append(std::nullopt);
            } else {
                while (!stack.isEmpty()) {
                    const std::optional<Op> top = stack.takeLast();
                    if (!top)
                        break;
                    output.append(QueryItem<Op>::makeOperator(*top));
                }
            }
            break;
        case Token<Op>::Kind::op: {
            const Op op = token.op;
            while (!stack.isEmpty() && stack.last()) {
                const Op top = *stack.last();
                const bool pops = operatorType(op) == OperatorType::binary
                                      ? precedence(top) >= precedence(op)
                                      : precedence(top) > precedence(op);
                if (!pops)
                    break;
                output.append(QueryItem<Op>::makeOperator(top));
                stack.removeLast();
            }
            stack.append(op);
            break;
        }
        }
    }
    while (!stack.isEmpty()) {
        const std::optional<Op> top = stack.takeLast();
        if (top)
            output.append(QueryItem<Op>::makeOperator(*top));
    }
    return output;
}

} // namespace ReversePolishNotation

/// One node of a parsed query. A binary node keeps the right-hand operand as typed first.
template<typename Op>
struct QueryOperator {
    enum class Kind { value, binaryOperator, unaryOperator };

    Kind kind = Kind::value;
    QString value;
    Op op{};
    std::shared_ptr<const QueryOperator> first;
    std::shared_ptr<const QueryOperator> second;

    static QueryOperator makeValue(const QString &text) { return {Kind::value, text, {}, {}, {}}; }
    static QueryOperator binary(QueryOperator a, Op op, QueryOperator b)
    {
        return {Kind::binaryOperator,
                {},
                op,
                std::make_shared<const QueryOperator>(std::move(a)),
                std::make_shared<const QueryOperator>(std::move(b))};
    }
    static QueryOperator unary(Op op, QueryOperator a)
    {
        return {
            Kind::unaryOperator, {}, op, std::make_shared<const QueryOperator>(std::move(a)), {}};
    }

    friend bool operator==(const QueryOperator &left, const QueryOperator &right)
    {
        auto same = [](const auto &a, const auto &b) { return (!a && !b) || (a && b && *a == *b); };
        return left.kind == right.kind && left.value == right.value &&
               (left.kind == Kind::value || left.op == right.op) && same(left.first, right.first) &&
               same(left.second, right.second);
    }
};

/// One typed query, parsed on first use.
template<typename Op>
class SearchQuery {
public:
    SearchQuery(QString string, bool isCaseSensitive, QHash<Op, QStringList> operators,
                Op whitespaceOperator)
        : m_string(std::move(string))
        , m_operators(std::move(operators))
        , m_whitespaceOperator(whitespaceOperator)
        , m_isCaseSensitive(isCaseSensitive)
    {
        // The implicit operator stands between two operands; a one-operand one cannot.
        Q_ASSERT(operatorType(whitespaceOperator) == OperatorType::binary);
    }

    const QString &string() const { return m_string; }

    const QList<QueryOperator<Op>> &queryOperators()
    {
        if (!m_queryOperators)
            makeQueryOperators();
        return *m_queryOperators;
    }

    void makeQueryOperators()
    {
        Tokenizer<Op> tokenizer(m_operators, m_whitespaceOperator);
        tokenizer.setCaseSensitive(m_isCaseSensitive);
        m_queryOperators =
            buildOperators(ReversePolishNotation::convert(tokenizer.tokenize(m_string)));
    }

    /// Folds a postfix list into trees; an operator lacking an operand is dropped together
    /// with the operand it took.
    static QList<QueryOperator<Op>>
    buildOperators(const QList<ReversePolishNotation::QueryItem<Op>> &items)
    {
        QList<QueryOperator<Op>> stack;
        for (const auto &item : items) {
            if (!item.isOperator) {
                stack.append(QueryOperator<Op>::makeValue(item.value));
                continue;
            }
            if (stack.isEmpty())
                continue;
            QueryOperator<Op> a = stack.takeLast();
            if (operatorType(item.op) == OperatorType::unary) {
                stack.append(QueryOperator<Op>::unary(item.op, std::move(a)));
                continue;
            }
            if (stack.isEmpty())
                continue;
            QueryOperator<Op> b = stack.takeLast();
            stack.append(QueryOperator<Op>::binary(std::move(a), item.op, std::move(b)));
        }
        return stack;
    }

private:
    QString m_string;
    QHash<Op, QStringList> m_operators;
    Op m_whitespaceOperator;
    bool m_isCaseSensitive;
    std::optional<QList<QueryOperator<Op>>> m_queryOperators;
};

/// The operator words, implicit operator and case rule of one search field.
template<typename Op>
class SearchQueryFactory {
public:
    SearchQueryFactory(QHash<Op, QStringList> operators, Op whitespaceOperator)
        : m_operators(std::move(operators))
        , m_whitespaceOperator(whitespaceOperator)
    {}

    const QHash<Op, QStringList> &operators() const { return m_operators; }
    void setOperators(const QHash<Op, QStringList> &operators) { m_operators = operators; }
    Op whitespaceOperator() const { return m_whitespaceOperator; }
    void setWhitespaceOperator(Op op) { m_whitespaceOperator = op; }
    bool isCaseSensitive() const { return m_isCaseSensitive; }
    void setCaseSensitive(bool caseSensitive) { m_isCaseSensitive = caseSensitive; }

    SearchQuery<Op> query(const QString &text) const
    {
        return SearchQuery<Op>(text, m_isCaseSensitive, m_operators, m_whitespaceOperator);
    }

private:
    QHash<Op, QStringList> m_operators;
    Op m_whitespaceOperator;
    bool m_isCaseSensitive = true;
};

/// The option bits of the program's search fields.
enum class DefaultOption { implicitOr = 1, caseInsensitive = 2 };
Q_DECLARE_FLAGS(DefaultOptions, DefaultOption)
Q_DECLARE_OPERATORS_FOR_FLAGS(DefaultOptions)

/// A query factory with the operator words "AND" "&", "OR" "|", "NOT" "!".
class DefaultSearchQueryFactory : public SearchQueryFactory<DefaultOperator> {
public:
    explicit DefaultSearchQueryFactory(DefaultOptions options);

    DefaultOptions options() const { return m_options; }

private:
    DefaultOptions m_options;
};

/// Evaluates a query tree bottom-up with three closures.
template<typename R, typename Op>
struct PredicateBuilder {
    std::function<R(const QString &)> value;
    std::function<R(R, Op, R)> binary;
    std::function<R(Op, R)> unary;

    R build(const QueryOperator<Op> &node) const
    {
        switch (node.kind) {
        case QueryOperator<Op>::Kind::value:
            return value(node.value);
        case QueryOperator<Op>::Kind::binaryOperator: {
            R first = build(*node.first);
            R second = build(*node.second);
            return binary(std::move(first), node.op, std::move(second));
        }
        case QueryOperator<Op>::Kind::unaryOperator:
            return unary(node.op, build(*node.first));
        }
        return value(node.value);
    }
};

/// Turns a typed query into a store predicate, with the caller's predicate for one value.
struct DefaultPredicateBuilder {
    PredicateBuilder<platform::Predicate, DefaultOperator> builder;
    DefaultSearchQueryFactory factory;

    DefaultPredicateBuilder(DefaultOptions options,
                            std::function<platform::Predicate(const QString &)> predicate);

    /// None for a text without any operand. Safe on any thread.
    std::optional<platform::Predicate> predicate(const QString &text) const;
};

/// Turns a typed query into a filter closure; AND and OR stop early.
template<typename T>
struct DefaultFilterBlockBuilder {
    using Filter = std::function<bool(const T &)>;

    PredicateBuilder<Filter, DefaultOperator> builder;
    DefaultSearchQueryFactory factory;

    DefaultFilterBlockBuilder(DefaultOptions options, std::function<Filter(const QString &)> filter)
        : factory(options)
    {
        builder.value = std::move(filter);
        builder.binary = [](Filter first, DefaultOperator op, Filter second) -> Filter {
            switch (op) {
            case DefaultOperator::And:
                return [first, second](const T &item) { return first(item) && second(item); };
            case DefaultOperator::Or:
                return [first, second](const T &item) { return first(item) || second(item); };
            case DefaultOperator::Not:
                break;
            }
            return first;
        };
        builder.unary = [](DefaultOperator, Filter operand) -> Filter {
            return [operand](const T &item) { return !operand(item); };
        };
    }

    std::optional<Filter> filter(const QString &text) const
    {
        SearchQuery<DefaultOperator> query = factory.query(text);
        const auto &trees = query.queryOperators();
        if (trees.isEmpty())
            return std::nullopt;
        return builder.build(trees.first());
    }
};

/// The text with every character that has a meaning in a regular expression escaped.
QString escapedForPattern(const QString &value);
/// A whole-text pattern accepting a text that starts with \a escaped or has a word starting
/// with it.
QString wordPattern(const QString &escaped);
/// The leaf of the payment searches: a word of the payment's or its addresses' search texts
/// starts with \a value (any case), or its date text contains it.
platform::Predicate paymentSearchPredicate(const QString &value);

} // namespace tarnwick
