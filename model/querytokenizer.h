#pragma once

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include <variant>

namespace tarnwick {

/// Whether an operator of the search language takes two operands or one.
enum class OperatorType { binary, unary };

/// One token of a typed query: a bracket, a search value or an operator (written or implicit).
template<typename Op>
struct Token {
    enum class Kind { bracket, value, op };

    Kind kind = Kind::value;
    /// bracket: true when opening.
    bool isOpening = false;
    QString text;
    Op op{};

    static Token bracket(bool opening) { return {Kind::bracket, opening, {}, {}}; }
    static Token value(const QString &text) { return {Kind::value, false, text, {}}; }
    static Token makeOperator(Op op) { return {Kind::op, false, {}, op}; }

    friend bool operator==(const Token &, const Token &) = default;
};

/// Cuts a typed text into words, phrases and matched brackets, character by character (whole
/// user-perceived characters).
class TokensGenerator {
public:
    struct Group {
        QString opening;
        QString closing;
    };

    struct Token {
        enum class Kind { validOpeningBrackets, validClosingBrackets, phrase, defaultKind };

        QString value;
        Kind type = Kind::defaultKind;

        friend bool operator==(const Token &, const Token &) = default;
    };

    TokensGenerator(Group brackets, Group phrases);

    QList<Token> tokens(const QString &text) const;

private:
    Group m_brackets;
    Group m_phrases;
};

/// Decides which words are operators and puts the implicit operator between adjacent operands.
/// `Op` provides `precedence(Op)` and `operatorType(Op)`.
template<typename Op>
class Tokenizer {
public:
    Tokenizer(QHash<Op, QStringList> operators, Op whitespace)
        : m_operators(std::move(operators))
        , m_whitespace(whitespace)
    {
        updateMap();
    }

    bool isCaseSensitive() const { return m_isCaseSensitive; }
    void setCaseSensitive(bool caseSensitive)
    {
        if (caseSensitive == m_isCaseSensitive)
            return;
        m_isCaseSensitive = caseSensitive;
        updateMap();
    }

    const QHash<Op, QStringList> &operators() const { return m_operators; }
    void setOperators(const QHash<Op, QStringList> &operators)
    {
        m_operators = operators;
        updateMap();
    }

    void updateMap()
    {
        m_map.clear();
        for (auto it = m_operators.cbegin(); it != m_operators.cend(); ++it) {
            for (const QString &word : it.value())
                m_map.insert(m_isCaseSensitive ? word : word.toLower(), it.key());
        }
    }

    std::optional<Op> operatorFor(const QString &text) const
    {
        const auto found = m_map.constFind(m_isCaseSensitive ? text : text.toLower());
        if (found == m_map.cend())
            return std::nullopt;
        return found.value();
    }

    QList<Token<Op>> tokenize(const QString &text) const
    {
        using Raw = TokensGenerator::Token;
        using Out = Token<Op>;
        const TokensGenerator generator({QStringLiteral("("), QStringLiteral(")")},
                                        {QStringLiteral("\""), QStringLiteral("\"")});
        const QList<Raw> raw = generator.tokens(text);
        QList<Out> result;

        for (qsizetype i = 0; i < raw.size(); ++i) {
            const Raw &token = raw.at(i);
            const Out *prev = nullptr;
            if (!result.isEmpty() &&
                !(result.last().kind == Out::Kind::bracket && result.last().isOpening))
                prev = &result.last();
            const Raw *next = nullptr;
            if (i + 1 < raw.size() && raw.at(i + 1).type != Raw::Kind::validClosingBrackets)
                next = &raw.at(i + 1);
            const bool prevIsOperand =
                prev && (prev->kind == Out::Kind::value ||
                         (prev->kind == Out::Kind::bracket && !prev->isOpening));

            auto valueRule = [&](const QString &value) {
                if (prevIsOperand)
                    result.append(Out::makeOperator(m_whitespace));
                result.append(Out::value(value));
                if (next && next->type == Raw::Kind::validOpeningBrackets)
                    result.append(Out::makeOperator(m_whitespace));
            };

            switch (token.type) {
            case Raw::Kind::validOpeningBrackets:
                if (prev && prev->kind == Out::Kind::bracket && !prev->isOpening)
                    result.append(Out::makeOperator(m_whitespace));
                result.append(Out::bracket(true));
                break;
            case Raw::Kind::validClosingBrackets:
                result.append(Out::bracket(false));
                break;
            case Raw::Kind::phrase:
                valueRule(token.value);
                break;
            case Raw::Kind::defaultKind: {
                const std::optional<Op> op = operatorFor(token.value);
                if (!op) {
                    valueRule(token.value);
                } else if (operatorType(*op) == OperatorType::binary) {
                    if (prev && prev->kind != Out::Kind::op && next)
                        result.append(Out::makeOperator(*op));
                    else
                        valueRule(token.value);
                } else if (!next) {
                    valueRule(token.value);
                } else {
                    if (prevIsOperand)
                        result.append(Out::makeOperator(m_whitespace));
                    result.append(Out::makeOperator(*op));
                }
                break;
            }
            }
        }
        return result;
    }

private:
    bool m_isCaseSensitive = true;
    QHash<Op, QStringList> m_operators;
    Op m_whitespace;
    QHash<QString, Op> m_map;
};

} // namespace tarnwick
