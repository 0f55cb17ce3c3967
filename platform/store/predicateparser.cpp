/*
 * Turns a predicate format string and its arguments into a Predicate tree, or into an
 * InvalidPredicate error that quotes the format. The text is first cut into tokens in full, then
 * read by recursive descent: OR calls AND, AND calls NOT, and NOT calls itself, a bracketed OR or
 * a comparison, whose two sides are expressions built from terms. The stages share a position in
 * the token list and a counter into the arguments, so arguments are used up left to right as the
 * text is parsed. Success requires that both tokens and arguments are used up exactly. The first
 * error ends the parse and is handed up unchanged.
 */
#include "predicateparser.h"

#include "storevalue.h"

using namespace Qt::StringLiterals;

namespace tarnwick::platform::predicateparser {

namespace sv = storevalue;

namespace {

// One piece of the format. For Text, `text` holds the content without quotes and with escapes
// resolved; for Argument it holds just the letter after the percent sign, `@`, `K` or `d`. A
// default token is End, which stands for reading past the last one.
struct Token {
    enum class Kind { End, Word, Number, Text, Symbol, Argument };
    Kind kind = Kind::End;
    QString text;
};

// Good for one `run()`: the tokens, the position and the argument counter are not reset
// afterwards.
class Parser {
public:
    Parser(const QString &format, const QVariantList &arguments)
        : m_format(format)
        , m_arguments(arguments)
    {}

    Expected<Predicate, StoreError> run()
    {
        if (!tokenize())
            return Unexpected(m_error);
        auto predicate = parseOr();
        if (!predicate)
            return predicate;
        // The grammar stops at the first token it cannot use, so `a == 1 b` parses as a comparison
        // and leaves `b` behind. Without this check the rest of the condition would be dropped
        // silently.
        if (peek().kind != Token::Kind::End)
            return fail(u"Unexpected \"%1\""_s.arg(peek().text));
        // Too few arguments already fail where one is taken, so this catches the surplus: `a ==
        // %@` with two arguments reports 2 given, 1 used.
        if (m_nextArgument != m_arguments.size())
            return fail(
                u"%1 arguments given, %2 used"_s.arg(m_arguments.size()).arg(m_nextArgument));
        return predicate;
    }

private:
    // The format is joined with `+` rather than passed through `arg()`, so percent signs in it
    // reach the message as written.
    Unexpected<StoreError> fail(const QString &detail)
    {
        return Unexpected(StoreError{StoreError::Code::InvalidPredicate, 0,
                                     detail + u" in \""_s + m_format + u'"'});
    }

    // Fills `m_tokens`, or returns false with the reason in `m_error`. Arguments are not touched
    // here; a substitution becomes a token whose value is fetched during parsing, so an argument's
    // text is never split into tokens.
    bool tokenize()
    {
        qsizetype i = 0;
        const qsizetype n = m_format.size();
        while (i < n) {
            const QChar c = m_format.at(i);
            if (c.isSpace()) {
                ++i;
                continue;
            }
            // `@` may open a word but not continue one. A dot is not part of a word, so `a.b`
            // becomes three tokens that `parseExpression()` joins again.
            if (c.isLetter() || c == u'_' || c == u'@') {
                qsizetype j = i + 1;
                while (j < n && (m_format.at(j).isLetterOrNumber() || m_format.at(j) == u'_'))
                    ++j;
                m_tokens.append({Token::Kind::Word, m_format.mid(i, j - i)});
                i = j;
            } else if (c.isDigit() || (c == u'-' && i + 1 < n && m_format.at(i + 1).isDigit() &&
                                       lastAllowsSign())) {
                qsizetype j = i + 1;
                // Digits and dots are collected without judging them: `1.2.3` becomes one Number
                // token, which `parseTerm()` then refuses because it does not convert.
                while (j < n && (m_format.at(j).isDigit() || m_format.at(j) == u'.'))
                    ++j;
                m_tokens.append({Token::Kind::Number, m_format.mid(i, j - i)});
                i = j;
            } else if (c == u'"' || c == u'\'') {
                QString text;
                qsizetype j = i + 1;
                bool closed = false;
                while (j < n) {
                    const QChar d = m_format.at(j);
                    // A backslash takes the next character literally, whatever it is, so `\"`
                    // gives a quote and `\n` gives the letter n, not a line break. Stepping over
                    // both characters keeps an escaped quote from closing the text.
                    if (d == u'\\' && j + 1 < n) {
                        text.append(m_format.at(j + 1));
                        j += 2;
                        continue;
                    }
                    if (d == c) {
                        closed = true;
                        break;
                    }
                    text.append(d);
                    ++j;
                }
                // Reached without a closing quote when the format ends first; a text opened with
                // one kind of quote may contain the other kind freely.
                if (!closed) {
                    m_error = fail(u"Unterminated text"_s).error();
                    return false;
                }
                m_tokens.append({Token::Kind::Text, text});
                i = j + 1;
            } else if (c == u'%' && i + 1 < n) {
                const QChar specifier = m_format.at(i + 1);
                if (specifier != u'@' && specifier != u'K' && specifier != u'd') {
                    m_error = fail(u"Unknown substitution %"_s + specifier).error();
                    return false;
                }
                m_tokens.append({Token::Kind::Argument, QString(specifier)});
                i += 2;
            } else {
                // The first entry that matches wins, so the two-character symbols must stay ahead
                // of the one-character ones. With `<` before `<=`, the text `<=5` would give `<`
                // and `=`, and the comparison would fail on the stray `=`.
                static const QStringList symbols = {
                    u"=="_s, u"!="_s, u"<>"_s, u"<="_s, u"=<"_s, u">="_s, u"=>"_s,
                    u"&&"_s, u"||"_s, u"="_s,  u"<"_s,  u">"_s,  u"!"_s,  u"("_s,
                    u")"_s,  u"["_s,  u"]"_s,  u"."_s,  u"{"_s,  u"}"_s,  u","_s};
                bool matched = false;
                for (const QString &symbol : symbols) {
                    if (QStringView(m_format).mid(i).startsWith(symbol)) {
                        m_tokens.append({Token::Kind::Symbol, symbol});
                        i += symbol.size();
                        matched = true;
                        break;
                    }
                }
                if (!matched) {
                    m_error = fail(u"Unexpected character "_s + c).error();
                    return false;
                }
            }
        }
        return true;
    }

    // A minus belongs to a number at the start of the format or right after a symbol, as in `a ==
    // -5`. Looks at the last token appended, so it is meaningful only while tokenizing.
    bool lastAllowsSign() const
    {
        return m_tokens.isEmpty() || m_tokens.last().kind == Token::Kind::Symbol;
    }

    // Returns a reference, which stays valid because the token list no longer changes once parsing
    // has begun and the end token is static.
    const Token &peek(qsizetype ahead = 0) const
    {
        static const Token end;
        return m_position + ahead < m_tokens.size() ? m_tokens.at(m_position + ahead) : end;
    }
    // At the end this returns End tokens without advancing, so the position never passes the size
    // of the list and callers may take without checking first.
    Token take() { return m_position < m_tokens.size() ? m_tokens.at(m_position++) : Token(); }

    // The kind is compared too, so a quoted 'and' is a text and never a keyword. Case is ignored
    // here alone; the token keeps its spelling, which matters when it turns out to be a key.
    bool isWord(const Token &token, const char16_t *word) const
    {
        return token.kind == Token::Kind::Word &&
               token.text.compare(QStringView(word), Qt::CaseInsensitive) == 0;
    }
    bool isSymbol(const Token &token, const char16_t *symbol) const
    {
        return token.kind == Token::Kind::Symbol && token.text == QStringView(symbol);
    }

    // Being the outermost level makes OR bind loosest: `a == 1 OR b == 2 AND c == 3` becomes OR of
    // the first comparison and an AND of the other two.
    Expected<Predicate, StoreError> parseOr()
    {
        QList<Predicate> parts;
        auto first = parseAnd();
        if (!first)
            return first;
        parts.append(*first);
        while (isWord(peek(), u"OR") || isSymbol(peek(), u"||")) {
            take();
            auto next = parseAnd();
            if (!next)
                return next;
            parts.append(*next);
        }
        // A chain gives one flat node, three parts for `x OR y OR z`, and a single part is
        // returned without a wrapper. Predicate equality is structural, so this shape is visible
        // to comparisons.
        return parts.size() == 1 ? parts.first() : Predicate::orPredicate(parts);
    }

    Expected<Predicate, StoreError> parseAnd()
    {
        QList<Predicate> parts;
        auto first = parseNot();
        if (!first)
            return first;
        parts.append(*first);
        while (isWord(peek(), u"AND") || isSymbol(peek(), u"&&")) {
            take();
            auto next = parseNot();
            if (!next)
                return next;
            parts.append(*next);
        }
        return parts.size() == 1 ? parts.first() : Predicate::andPredicate(parts);
    }

    // NOT applies to the next unit alone: `NOT a == 1 AND b == 2` negates the first comparison,
    // not the conjunction. Repeated NOTs nest, one node each.
    Expected<Predicate, StoreError> parseNot()
    {
        if (isWord(peek(), u"NOT") || isSymbol(peek(), u"!")) {
            take();
            auto inner = parseNot();
            if (!inner)
                return inner;
            return Predicate::notPredicate(*inner);
        }
        // Parentheses group whole conditions, not operands, so what follows must parse as a
        // complete predicate before the closing one.
        if (isSymbol(peek(), u"(")) {
            take();
            auto inner = parseOr();
            if (!inner)
                return inner;
            if (!isSymbol(peek(), u")"))
                return fail(u"Missing \")\""_s);
            take();
            return inner;
        }
        if (isWord(peek(), u"TRUEPREDICATE")) {
            take();
            return Predicate::truePredicate();
        }
        if (isWord(peek(), u"FALSEPREDICATE")) {
            take();
            return Predicate::falsePredicate();
        }
        return parseComparison();
    }

    Expected<Predicate, StoreError> parseComparison()
    {
        Predicate::Modifier modifier = Predicate::Modifier::Direct;
        if (isWord(peek(), u"ANY") || isWord(peek(), u"SOME")) {
            modifier = Predicate::Modifier::Any;
            take();
        } else if (isWord(peek(), u"ALL")) {
            modifier = Predicate::Modifier::All;
            take();
        } else if (isWord(peek(), u"NONE")) {
            modifier = Predicate::Modifier::None;
            take();
        }
        auto left = parseExpression();
        if (!left)
            return Unexpected(left.error());
        const Token operatorToken = take();
        // Left without an initial value: each branch below either sets it or returns an error. A
        // missing operator arrives as an End token and is reported with an empty name.
        Predicate::Operator op;
        if (operatorToken.kind == Token::Kind::Symbol) {
            const QString &s = operatorToken.text;
            if (s == u"=" || s == u"==")
                op = Predicate::Operator::Equal;
            else if (s == u"!=" || s == u"<>")
                op = Predicate::Operator::NotEqual;
            else if (s == u"<")
                op = Predicate::Operator::Less;
            else if (s == u"<=" || s == u"=<")
                op = Predicate::Operator::LessOrEqual;
            else if (s == u">")
                op = Predicate::Operator::Greater;
            else if (s == u">=" || s == u"=>")
                op = Predicate::Operator::GreaterOrEqual;
            else
                return fail(u"Expected an operator, found \"%1\""_s.arg(s));
        } else if (isWord(operatorToken, u"CONTAINS")) {
            op = Predicate::Operator::Contains;
        } else if (isWord(operatorToken, u"BEGINSWITH")) {
            op = Predicate::Operator::BeginsWith;
        } else if (isWord(operatorToken, u"ENDSWITH")) {
            op = Predicate::Operator::EndsWith;
        } else if (isWord(operatorToken, u"MATCHES")) {
            op = Predicate::Operator::Matches;
        } else if (isWord(operatorToken, u"IN")) {
            op = Predicate::Operator::In;
        } else {
            return fail(u"Expected an operator, found \"%1\""_s.arg(operatorToken.text));
        }
        // Options follow the operator in brackets, so `CONTAINS[cd]` gives 1 | 2 = 3. They are
        // read the same way after any operator. Empty brackets fail, since a word must stand
        // between them.
        int options = 0;
        if (isSymbol(peek(), u"[")) {
            take();
            const Token letters = take();
            if (letters.kind != Token::Kind::Word || !isSymbol(peek(), u"]"))
                return fail(u"Bad options"_s);
            take();
            for (QChar letter : letters.text) {
                if (letter == u'c' || letter == u'C')
                    options |= Predicate::CaseInsensitive;
                else if (letter == u'd' || letter == u'D')
                    options |= Predicate::DiacriticInsensitive;
                else if (letter != u'n' && letter != u'N')
                    return fail(u"Unknown option "_s + letter);
            }
        }
        auto right = parseExpression();
        if (!right)
            return Unexpected(right.error());
        return Predicate::comparison(*left, op, *right, options, modifier);
    }

    // Reads a term and then any number of `.key` steps. Keys after a dot are not checked against
    // the keywords, so `a.in` names a key called `in`.
    Expected<PredicateExpression, StoreError> parseExpression()
    {
        auto base = parseTerm();
        if (!base)
            return base;
        PredicateExpression expression = *base;
        while (isSymbol(peek(), u".")) {
            take();
            const Token key = take();
            if (key.kind != Token::Kind::Word && key.kind != Token::Kind::Argument)
                return Unexpected(fail(u"Expected a key after \".\""_s).error());
            QStringList keys;
            if (key.kind == Token::Kind::Argument) {
                auto path = argumentKeyPath(key);
                if (!path)
                    return Unexpected(path.error());
                keys = *path;
            } else {
                keys = {key.text};
            }
            // The first dot after a constant turns it into the start of a path: `%@.tags` keeps
            // the argument in `constant` and gets the path [tags]. Further dots find a KeyPath
            // already and just extend it.
            if (expression.kind == PredicateExpression::Kind::Constant) {
                expression.kind = PredicateExpression::Kind::KeyPath;
                expression.constantBase = true;
            }
            expression.path += keys;
        }
        return expression;
    }

    // Takes the next argument as a key path for a `%K` token the caller has already consumed. The
    // result is never empty and has no empty key, so `a..b` is refused; after a dot, `a.%K` with
    // `b.c` gives [a, b, c].
    Expected<QStringList, StoreError> argumentKeyPath(const Token &token)
    {
        if (token.text != u"K")
            return Unexpected(fail(u"Expected %K"_s).error());
        if (m_nextArgument >= m_arguments.size())
            return Unexpected(fail(u"Too few arguments"_s).error());
        const QVariant argument = m_arguments.at(m_nextArgument++);
        // The type is tested rather than converted, because a QVariant holding a number would also
        // yield a string.
        if (argument.metaType().id() != QMetaType::QString || argument.toString().isEmpty())
            return Unexpected(fail(u"%K needs a key path"_s).error());
        const QStringList keys = argument.toString().split(u'.');
        for (const QString &key : keys) {
            if (key.isEmpty())
                return Unexpected(fail(u"Empty key in %K"_s).error());
        }
        return keys;
    }

    Expected<PredicateExpression, StoreError> parseTerm()
    {
        const Token token = take();
        switch (token.kind) {
        case Token::Kind::End:
            return Unexpected(fail(u"Unexpected end"_s).error());
        case Token::Kind::Text:
            return PredicateExpression::value(token.text);
        case Token::Kind::Number: {
            bool ok = false;
            // The dot decides the type: `3` becomes a qlonglong and `3.0` a double. An integer
            // beyond the 64-bit range fails to convert and ends as a bad number.
            if (token.text.contains(u'.')) {
                const double number = token.text.toDouble(&ok);
                if (ok)
                    return PredicateExpression::value(number);
            } else {
                const qlonglong number = token.text.toLongLong(&ok);
                if (ok)
                    return PredicateExpression::value(number);
            }
            return Unexpected(fail(u"Bad number "_s + token.text).error());
        }
        case Token::Kind::Argument: {
            if (token.text == u"K") {
                auto keys = argumentKeyPath(token);
                if (!keys)
                    return Unexpected(keys.error());
                // The path is set directly, so its keys skip the keyword checks below: `%K` with
                // `self` names a key of that name, not the evaluated object.
                PredicateExpression expression = PredicateExpression::self();
                expression.path = *keys;
                return expression;
            }
            if (m_nextArgument >= m_arguments.size())
                return Unexpected(fail(u"Too few arguments"_s).error());
            const QVariant argument = m_arguments.at(m_nextArgument++);
            if (token.text == u"d") {
                if (!sv::isNumber(argument) || sv::isDecimal(argument))
                    return Unexpected(fail(u"%d needs an integer"_s).error());
                return PredicateExpression::value(QVariant(argument.toLongLong()));
            }
            // The argument becomes one constant as it is; a text such as `x OR y` stays a text to
            // compare with.
            return PredicateExpression::value(argument);
        }
        case Token::Kind::Symbol:
            if (token.text == u"{")
                return parseList();
            return Unexpected(fail(u"Unexpected \"%1\""_s.arg(token.text)).error());
        case Token::Kind::Word:
            break;
        }
        const QString upper = token.text.toUpper();
        if (upper == u"SELF")
            return PredicateExpression::self();
        if (upper == u"NIL" || upper == u"NULL")
            return PredicateExpression::value(QVariant());
        if (upper == u"TRUE" || upper == u"YES")
            return PredicateExpression::value(true);
        if (upper == u"FALSE" || upper == u"NO")
            return PredicateExpression::value(false);
        // Catches a missing operand: in `a == AND b == 2` the AND would otherwise be read as a key
        // path.
        static const QStringList reserved = {
            u"AND"_s,      u"OR"_s,      u"NOT"_s, u"IN"_s,  u"CONTAINS"_s, u"BEGINSWITH"_s,
            u"ENDSWITH"_s, u"MATCHES"_s, u"ANY"_s, u"ALL"_s, u"NONE"_s,     u"SOME"_s};
        if (reserved.contains(upper))
            return Unexpected(fail(u"Unexpected \"%1\""_s.arg(token.text)).error());
        return PredicateExpression::keyPath(token.text);
    }

    // Entered after the opening brace. Elements are terms, so a dotted path is refused, while `%@`
    // takes its argument in turn. `{}` gives an empty list, and a comma before the closing brace
    // is accepted. An unclosed list ends the loop through the "Unexpected end" error of
    // `parseTerm()`.
    Expected<PredicateExpression, StoreError> parseList()
    {
        QVariantList values;
        while (!isSymbol(peek(), u"}")) {
            auto element = parseTerm();
            if (!element)
                return element;
            if (element->kind != PredicateExpression::Kind::Constant)
                return Unexpected(fail(u"Lists hold constants only"_s).error());
            values.append(element->constant);
            if (isSymbol(peek(), u","))
                take();
            else if (!isSymbol(peek(), u"}"))
                return Unexpected(fail(u"Expected \",\" or \"}\""_s).error());
        }
        take();
        return PredicateExpression::value(values);
    }

    QString m_format;
    QVariantList m_arguments;
    QList<Token> m_tokens;
    qsizetype m_position = 0;
    // Index of the next unused argument, shared by `%@`, `%K` and `%d`; it never exceeds the
    // number of arguments.
    qsizetype m_nextArgument = 0;
    // Set by `tokenize()`, which returns a bool; the parsing methods return their errors directly.
    StoreError m_error;
};

} // namespace

Expected<Predicate, StoreError> parse(const QString &format, const QVariantList &arguments)
{
    return Parser(format, arguments).run();
}

} // namespace tarnwick::platform::predicateparser
