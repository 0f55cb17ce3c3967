#include "predicate.h"

#include "storevalue.h"

#include <QDebug>

using namespace Qt::StringLiterals;

namespace tarnwick::platform {

namespace sv = storevalue;

PredicateExpression PredicateExpression::value(const QVariant &constant)
{
    PredicateExpression expression;
    expression.kind = Kind::Constant;
    expression.constant = sv::isList(constant) ? QVariant(sv::toList(constant)) : constant;
    return expression;
}

PredicateExpression PredicateExpression::keyPath(const QString &path)
{
    PredicateExpression expression;
    expression.kind = Kind::KeyPath;
    expression.path = path.split(u'.');
    return expression;
}

PredicateExpression PredicateExpression::self()
{
    PredicateExpression expression;
    expression.kind = Kind::KeyPath;
    return expression;
}

namespace {

// ---- Reading format strings ----

struct Token {
    enum class Kind { End, Word, Number, Text, Symbol, Argument };
    Kind kind = Kind::End;
    QString text;
};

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
        if (peek().kind != Token::Kind::End)
            return fail(u"Unexpected \"%1\""_s.arg(peek().text));
        if (m_nextArgument != m_arguments.size())
            return fail(
                u"%1 arguments given, %2 used"_s.arg(m_arguments.size()).arg(m_nextArgument));
        return predicate;
    }

private:
    Unexpected<StoreError> fail(const QString &detail)
    {
        return Unexpected(StoreError{StoreError::Code::InvalidPredicate, 0,
                                     detail + u" in \""_s + m_format + u'"'});
    }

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
            if (c.isLetter() || c == u'_' || c == u'@') {
                qsizetype j = i + 1;
                while (j < n && (m_format.at(j).isLetterOrNumber() || m_format.at(j) == u'_'))
                    ++j;
                m_tokens.append({Token::Kind::Word, m_format.mid(i, j - i)});
                i = j;
            } else if (c.isDigit() || (c == u'-' && i + 1 < n && m_format.at(i + 1).isDigit() &&
                                       lastAllowsSign())) {
                qsizetype j = i + 1;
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
                if (!closed) {
                    m_error = fail(u"Unterminated text"_s).error();
                    return false;
                }
                m_tokens.append({Token::Kind::Text, text});
                i = j + 1;
            } else if (c == u'%' && i + 1 < n) {
                const QChar spec = m_format.at(i + 1);
                if (spec != u'@' && spec != u'K' && spec != u'd') {
                    m_error = fail(u"Unknown substitution %"_s + spec).error();
                    return false;
                }
                m_tokens.append({Token::Kind::Argument, QString(spec)});
                i += 2;
            } else {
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

    bool lastAllowsSign() const
    {
        return m_tokens.isEmpty() || m_tokens.last().kind == Token::Kind::Symbol;
    }

    const Token &peek(qsizetype ahead = 0) const
    {
        static const Token end;
        return m_position + ahead < m_tokens.size() ? m_tokens.at(m_position + ahead) : end;
    }
    Token take() { return m_position < m_tokens.size() ? m_tokens.at(m_position++) : Token(); }

    bool isWord(const Token &token, const char16_t *word) const
    {
        return token.kind == Token::Kind::Word &&
               token.text.compare(QStringView(word), Qt::CaseInsensitive) == 0;
    }
    bool isSymbol(const Token &token, const char16_t *symbol) const
    {
        return token.kind == Token::Kind::Symbol && token.text == QStringView(symbol);
    }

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

    Expected<Predicate, StoreError> parseNot()
    {
        if (isWord(peek(), u"NOT") || isSymbol(peek(), u"!")) {
            take();
            auto inner = parseNot();
            if (!inner)
                return inner;
            return Predicate::notPredicate(*inner);
        }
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
        Predicate::Operator op;
        bool negate = false;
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
        Predicate result = Predicate::comparison(*left, op, *right, options, modifier);
        return negate ? Predicate::notPredicate(result) : result;
    }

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
            if (expression.kind == PredicateExpression::Kind::Constant) {
                expression.kind = PredicateExpression::Kind::KeyPath;
                expression.constantBase = true;
            }
            expression.path += keys;
        }
        return expression;
    }

    Expected<QStringList, StoreError> argumentKeyPath(const Token &token)
    {
        if (token.text != u"K")
            return Unexpected(fail(u"Expected %K"_s).error());
        if (m_nextArgument >= m_arguments.size())
            return Unexpected(fail(u"Too few arguments"_s).error());
        const QVariant argument = m_arguments.at(m_nextArgument++);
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
        static const QStringList reserved = {
            u"AND"_s,      u"OR"_s,      u"NOT"_s, u"IN"_s,  u"CONTAINS"_s, u"BEGINSWITH"_s,
            u"ENDSWITH"_s, u"MATCHES"_s, u"ANY"_s, u"ALL"_s, u"NONE"_s,     u"SOME"_s};
        if (reserved.contains(upper))
            return Unexpected(fail(u"Unexpected \"%1\""_s.arg(token.text)).error());
        return PredicateExpression::keyPath(token.text);
    }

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
    qsizetype m_nextArgument = 0;
    StoreError m_error;
};

// ---- Evaluating in memory ----

QVariant keyValue(const QVariant &base, const QString &key)
{
    if (sv::isObject(base)) {
        const ManagedObject *object = base.value<ManagedObject *>();
        return object ? object->value(key) : QVariant();
    }
    if (sv::isList(base)) {
        const QVariantList list = sv::toList(base);
        if (key == u"@count")
            return QVariant(qlonglong(list.size()));
        QVariantList mapped;
        for (const QVariant &element : list) {
            const QVariant value = keyValue(element, key);
            if (sv::isList(value))
                mapped += sv::toList(value);
            else
                mapped.append(value);
        }
        return mapped;
    }
    return {};
}

QVariant evaluateExpression(const PredicateExpression &expression, const QVariant &self)
{
    if (expression.kind == PredicateExpression::Kind::Constant)
        return expression.constant;
    QVariant current = expression.constantBase ? expression.constant : self;
    for (const QString &key : expression.path) {
        if (!current.isValid())
            return {};
        current = keyValue(current, key);
    }
    return current;
}

bool isText(const QVariant &value)
{
    return value.metaType().id() == QMetaType::QString;
}

bool equalWithOptions(const QVariant &left, const QVariant &right, int options)
{
    if (options != 0 && isText(left) && isText(right))
        return sv::textOperation(sv::TextOperation::Equal, options, left.toString(),
                                 right.toString());
    return sv::valuesEqual(left, right);
}

bool membership(const QVariantList &list, const QVariant &value, int options)
{
    for (const QVariant &element : list) {
        if (equalWithOptions(element, value, options))
            return true;
    }
    return false;
}

// A text operation against the node's constant, folded once when the predicate was made.
std::optional<bool> againstFoldedConstant(const Predicate::Node &node, const QVariant &left)
{
    if (node.foldedRight.isNull() || node.modifier != Predicate::Modifier::Direct)
        return std::nullopt;
    using Op = Predicate::Operator;
    std::optional<sv::TextOperation> operation;
    switch (node.op) {
    case Op::Equal:
        operation = sv::TextOperation::Equal;
        break;
    case Op::Contains:
        operation = sv::TextOperation::Contains;
        break;
    case Op::BeginsWith:
        operation = sv::TextOperation::BeginsWith;
        break;
    case Op::EndsWith:
        operation = sv::TextOperation::EndsWith;
        break;
    default:
        return std::nullopt;
    }
    if (!isText(left))
        return std::nullopt;
    return sv::textOperationOnFoldedRight(*operation, node.options, left.toString(),
                                          node.foldedRight);
}

bool compareDirect(const Predicate::Node &node, const QVariant &left, const QVariant &right)
{
    using Op = Predicate::Operator;
    const int options = node.options;
    if (const auto folded = againstFoldedConstant(node, left))
        return *folded;
    switch (node.op) {
    case Op::Equal:
        return equalWithOptions(left, right, options);
    case Op::NotEqual:
        return !equalWithOptions(left, right, options);
    case Op::Less:
    case Op::LessOrEqual:
    case Op::Greater:
    case Op::GreaterOrEqual: {
        if (!left.isValid() || !right.isValid())
            return false;
        std::optional<int> order;
        if (isText(left) && isText(right))
            order = sv::compareCodePoints(sv::foldText(left.toString(), options),
                                          sv::foldText(right.toString(), options));
        else
            order = sv::compareValues(left, right);
        if (!order)
            return false;
        if (node.op == Op::Less)
            return *order < 0;
        if (node.op == Op::LessOrEqual)
            return *order <= 0;
        if (node.op == Op::Greater)
            return *order > 0;
        return *order >= 0;
    }
    case Op::Contains:
        if (sv::isList(left))
            return membership(sv::toList(left), right, options);
        if (isText(left) && isText(right))
            return sv::textOperation(sv::TextOperation::Contains, options, left.toString(),
                                     right.toString());
        return false;
    case Op::In:
        if (sv::isList(right))
            return membership(sv::toList(right), left, options);
        if (isText(left) && isText(right))
            return sv::textOperation(sv::TextOperation::Contains, options, right.toString(),
                                     left.toString());
        return false;
    case Op::BeginsWith:
        return isText(left) && isText(right) &&
               sv::textOperation(sv::TextOperation::BeginsWith, options, left.toString(),
                                 right.toString());
    case Op::EndsWith:
        return isText(left) && isText(right) &&
               sv::textOperation(sv::TextOperation::EndsWith, options, left.toString(),
                                 right.toString());
    case Op::Matches:
        if (!isText(left) || !isText(right))
            return false;
        if (node.right.kind == PredicateExpression::Kind::Constant)
            return sv::matchesPattern(node.pattern, options, left.toString());
        return sv::matchesPattern(sv::compilePattern(right.toString(), options), options,
                                  left.toString());
    }
    return false;
}

bool evaluateNode(const Predicate::Node &node, const QVariant &self)
{
    switch (node.type) {
    case Predicate::Type::True:
        return true;
    case Predicate::Type::False:
        return false;
    case Predicate::Type::And:
        for (const Predicate &child : node.children) {
            if (!evaluateNode(child.node(), self))
                return false;
        }
        return true;
    case Predicate::Type::Or:
        for (const Predicate &child : node.children) {
            if (evaluateNode(child.node(), self))
                return true;
        }
        return false;
    case Predicate::Type::Not:
        return !evaluateNode(node.children.first().node(), self);
    case Predicate::Type::Comparison:
        break;
    }
    const QVariant left = evaluateExpression(node.left, self);
    // Constants are read in place: copying a QVariant per object and node adds up.
    QVariant evaluatedRight;
    if (node.right.kind != PredicateExpression::Kind::Constant)
        evaluatedRight = evaluateExpression(node.right, self);
    const QVariant &right = node.right.kind == PredicateExpression::Kind::Constant
                                ? node.right.constant
                                : evaluatedRight;
    if (node.modifier == Predicate::Modifier::Direct)
        return compareDirect(node, left, right);
    if (!sv::isList(left))
        return false;
    const QVariantList elements = sv::toList(left);
    for (const QVariant &element : elements) {
        const bool holds = compareDirect(node, element, right);
        if (node.modifier == Predicate::Modifier::Any && holds)
            return true;
        if (node.modifier == Predicate::Modifier::All && !holds)
            return false;
        if (node.modifier == Predicate::Modifier::None && holds)
            return false;
    }
    return node.modifier != Predicate::Modifier::Any;
}

bool expressionsEqual(const PredicateExpression &left, const PredicateExpression &right)
{
    if (left.kind != right.kind || left.constantBase != right.constantBase ||
        left.path != right.path)
        return false;
    if (left.kind == PredicateExpression::Kind::KeyPath && !left.constantBase)
        return true;
    if (left.constant.isValid() && right.constant.isValid() &&
        left.constant.metaType() != right.constant.metaType() &&
        !(sv::isNumber(left.constant) && sv::isNumber(right.constant)))
        return false;
    return sv::valuesEqual(left.constant, right.constant);
}

bool nodesEqual(const Predicate::Node &left, const Predicate::Node &right)
{
    if (&left == &right)
        return true;
    if (left.type != right.type)
        return false;
    switch (left.type) {
    case Predicate::Type::True:
    case Predicate::Type::False:
        return true;
    case Predicate::Type::And:
    case Predicate::Type::Or:
    case Predicate::Type::Not:
        if (left.children.size() != right.children.size())
            return false;
        for (qsizetype i = 0; i < left.children.size(); ++i) {
            if (!nodesEqual(left.children.at(i).node(), right.children.at(i).node()))
                return false;
        }
        return true;
    case Predicate::Type::Comparison:
        return left.op == right.op && left.modifier == right.modifier &&
               left.options == right.options && expressionsEqual(left.left, right.left) &&
               expressionsEqual(left.right, right.right);
    }
    return false;
}

std::shared_ptr<const Predicate::Node> constantNode(Predicate::Type type)
{
    auto node = std::make_shared<Predicate::Node>();
    node->type = type;
    return node;
}

} // namespace

Predicate::Predicate()
    : m_node(constantNode(Type::True))
{}

Predicate::Predicate(std::shared_ptr<const Node> node)
    : m_node(std::move(node))
{}

Expected<Predicate, StoreError> Predicate::parse(const QString &format,
                                                 const QVariantList &arguments)
{
    return Parser(format, arguments).run();
}

Predicate Predicate::parseOrFalse(const QString &format, const QVariantList &arguments)
{
    auto parsed = parse(format, arguments);
    if (!parsed) {
        qWarning() << "Predicate format not understood:" << parsed.error().detail;
        return falsePredicate();
    }
    return *parsed;
}

Predicate Predicate::truePredicate()
{
    return Predicate(constantNode(Type::True));
}

Predicate Predicate::falsePredicate()
{
    return Predicate(constantNode(Type::False));
}

Predicate Predicate::andPredicate(const QList<Predicate> &parts)
{
    auto node = std::make_shared<Node>();
    node->type = Type::And;
    node->children = parts;
    return Predicate(std::move(node));
}

Predicate Predicate::orPredicate(const QList<Predicate> &parts)
{
    auto node = std::make_shared<Node>();
    node->type = Type::Or;
    node->children = parts;
    return Predicate(std::move(node));
}

Predicate Predicate::notPredicate(const Predicate &part)
{
    auto node = std::make_shared<Node>();
    node->type = Type::Not;
    node->children = {part};
    return Predicate(std::move(node));
}

Predicate Predicate::comparison(const PredicateExpression &left, Operator op,
                                const PredicateExpression &right, int options, Modifier modifier)
{
    auto node = std::make_shared<Node>();
    node->type = Type::Comparison;
    node->op = op;
    node->options = options;
    node->modifier = modifier;
    node->left = left;
    node->right = right;
    if (op == Operator::Matches && right.kind == PredicateExpression::Kind::Constant)
        node->pattern = sv::compilePattern(right.constant.toString(), options);
    if (options != 0 && right.kind == PredicateExpression::Kind::Constant &&
        right.constant.metaType().id() == QMetaType::QString)
        node->foldedRight = sv::foldText(right.constant.toString(), options);
    return Predicate(std::move(node));
}

bool Predicate::evaluate(const ManagedObject *object) const
{
    return evaluateNode(*m_node, QVariant::fromValue(const_cast<ManagedObject *>(object)));
}

bool Predicate::evaluateWith(const QVariant &self) const
{
    return evaluateNode(*m_node, self);
}

Predicate::Type Predicate::type() const
{
    return m_node->type;
}

bool operator==(const Predicate &left, const Predicate &right)
{
    return nodesEqual(*left.m_node, *right.m_node);
}

} // namespace tarnwick::platform
