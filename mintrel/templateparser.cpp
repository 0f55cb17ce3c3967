/*
 * Turns template bytes into a tree of nodes. Parser alternates between copying plain text and
 * reading one tag, and hands the expression inside a tag to an ExpressionReader, a recursive
 * descent reader over that tag's text. Blocks still open wait on a stack; new nodes go into the
 * current branch of the innermost one, and a closed block moves into its parent. The line counter
 * advances only as input is consumed, so text has to be added before the tag behind it is read.
 * The first error ends the parse, and Parser adds file and line to what ExpressionReader reports.
 */
#include "templateparser.h"

#include <QStringView>

#include <optional>

using namespace Qt::StringLiterals;

namespace mintrel::detail {

using tarnwick::platform::Expected;
using tarnwick::platform::Unexpected;
using Code = TemplateError::Code;

namespace {

// Rendering and freeing walk blocks and expressions recursively; these bounds keep a hostile
// template from exhausting the stack, far above anything a real page needs.
constexpr std::size_t maxOpenBlocks = 100;
constexpr int maxExpressionParts = 1000;

// An expression error without a place; the reader knows neither file nor line, so Parser adds
// them.
struct Failure {
    Code code;
    QString message;
};

// ASCII letters only, unlike QChar::isLetter(), so a name with an accented letter ends before that
// letter.
bool isIdentifierStart(QChar c)
{
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || c == u'_';
}

bool isIdentifierPart(QChar c)
{
    return isIdentifierStart(c) || (c >= u'0' && c <= u'9');
}

bool isDigit(QChar c)
{
    return c >= u'0' && c <= u'9';
}

// Reads the expression of one tag:
//   expression := primary ("|" identifier?)*
//   primary    := "text" | integer | identifier "(" [expression ("," expression)*] ")" | keypath
//   keypath    := identifier ("." (identifier | "@count"))*
class ExpressionReader {
public:
    // Keeps a view, so the text must outlive the reader.
    explicit ExpressionReader(QStringView text)
        : m_text(text)
    {}

    /// The whole text as one expression.
    Expected<Expression, Failure> readAll()
    {
        auto expression = readExpression();
        if (!expression)
            return expression;
        skipSpace();
        // Reading stops at the first character that does not fit, so leftovers are caught here: "a
        // b" fails with unexpected "b".
        if (!atEnd())
            return fail(u"unexpected \"%1\""_s.arg(m_text.mid(m_position)));
        return expression;
    }

    /// An identifier at the current place (the empty text when there is none).
    QString readIdentifier()
    {
        // Without a valid first character the position does not move and the result is empty;
        // callers have to check for that themselves.
        const qsizetype start = m_position;
        if (!atEnd() && isIdentifierStart(current())) {
            while (!atEnd() && isIdentifierPart(current()))
                ++m_position;
        }
        return m_text.mid(start, m_position - start).toString();
    }

    void skipSpace()
    {
        while (!atEnd() && current().isSpace())
            ++m_position;
    }

    bool atEnd() const { return m_position >= m_text.size(); }
    QStringView rest() const { return m_text.mid(m_position); }

private:
    // Only valid when atEnd() is false.
    QChar current() const { return m_text[m_position]; }

    static Unexpected<Failure> fail(QString message)
    {
        return Unexpected(Failure{Code::InvalidExpression, std::move(message)});
    }

    // Counts every expression and every pipe of one tag, not just the nesting: "f(a, b) | p" makes
    // 4 parts, namely the whole, a, b and the pipe. Each level of nesting costs at least one part,
    // so the limit also bounds the recursion. Part 1000 is still accepted, part 1001 is not.
    bool isTooLong() { return ++m_parts > maxExpressionParts; }

    static Unexpected<Failure> tooLong()
    {
        return Unexpected(Failure{Code::TooDeeplyNested, u"expression too long"_s});
    }

    // Stops at the first character that cannot continue the expression and leaves it unread;
    // readCall() and readAll() decide whether a comma, a bracket or the end may stand there.
    Expected<Expression, Failure> readExpression()
    {
        if (isTooLong())
            return tooLong();
        auto operand = readPrimary();
        if (!operand)
            return operand;
        Expression expression = std::move(operand).value();
        skipSpace();
        while (!atEnd() && current() == u'|') {
            ++m_position;
            skipSpace();
            if (isTooLong())
                return tooLong();
            // An empty name is kept: the data source reports it with the tag's place.
            Expression pipe{Expression::Kind::Pipe, readIdentifier(), 0, {}};
            // What has been read so far becomes the operand of the new pipe, so pipes group to the
            // left: "a | b | c" ends as pipe c over pipe b over a.
            pipe.operands.push_back(std::move(expression));
            expression = std::move(pipe);
            skipSpace();
        }
        return expression;
    }

    // The first character after the spaces decides what kind of operand is read.
    Expected<Expression, Failure> readPrimary()
    {
        skipSpace();
        if (atEnd())
            return fail(u"expression expected"_s);
        if (current() == u'"')
            return readText();
        // A minus sign starts a number only when a digit follows directly; "-x" falls through to
        // the unexpected text error.
        if (isDigit(current()) || (current() == u'-' && m_position + 1 < m_text.size() &&
                                   isDigit(m_text[m_position + 1])))
            return readInteger();
        if (!isIdentifierStart(current()))
            return fail(u"unexpected \"%1\""_s.arg(rest()));
        QString name = readIdentifier();
        // The bracket must follow the name directly. "f (x)" is read as the key path f, and
        // readAll() then refuses "(x)".
        if (!atEnd() && current() == u'(')
            return readCall(std::move(name));
        Expression path{Expression::Kind::KeyPath, std::move(name), 0, {}};
        // The path stays one string with its dots, such as "a.b.c". No spaces are skipped around a
        // dot, so "a. b" fails for want of a key.
        while (!atEnd() && current() == u'.') {
            ++m_position;
            const bool count = !atEnd() && current() == u'@';
            if (count)
                ++m_position;
            const QString key = readIdentifier();
            if (key.isEmpty())
                return fail(u"key expected after \"%1.\""_s.arg(path.text));
            // The @ is stored as part of the key, so whoever resolves the path can tell it from a
            // plain key.
            path.text += (count ? u".@"_s : u"."_s) + key;
        }
        return path;
    }

    Expected<Expression, Failure> readText()
    {
        QString text;
        ++m_position;
        while (!atEnd()) {
            const QChar c = current();
            ++m_position;
            if (c == u'"')
                return Expression{Expression::Kind::Text, std::move(text), 0, {}};
            // Only an escaped quote and an escaped backslash are shortened. Before any other
            // character the backslash stays in the text, so \n remains two characters.
            if (c == u'\\' && !atEnd() && (current() == u'"' || current() == u'\\')) {
                text += current();
                ++m_position;
                continue;
            }
            text += c;
        }
        return Unexpected(Failure{Code::UnterminatedText, u"text without its closing quote"_s});
    }

    Expected<Expression, Failure> readInteger()
    {
        const qsizetype start = m_position;
        if (current() == u'-')
            ++m_position;
        while (!atEnd() && isDigit(current()))
            ++m_position;
        const QStringView digits = m_text.mid(start, m_position - start);
        // The characters are known to be digits with an optional minus, so a failure here means
        // the value does not fit in 64 bits: 9223372036854775807 passes and 9223372036854775808
        // does not.
        bool ok = false;
        const qint64 value = digits.toLongLong(&ok);
        if (!ok)
            return fail(u"number out of range \"%1\""_s.arg(digits));
        // Refuses a number that runs on into something else: "12ab" fails at "ab" and "1.5" at
        // ".5".
        if (!atEnd() && (isIdentifierPart(current()) || current() == u'.'))
            return fail(u"unexpected \"%1\""_s.arg(rest()));
        return Expression{Expression::Kind::Integer, {}, value, {}};
    }

    // Must be called with the opening bracket as the current character, which is skipped
    // unchecked.
    Expected<Expression, Failure> readCall(QString name)
    {
        Expression call{Expression::Kind::Call, std::move(name), 0, {}};
        ++m_position;
        skipSpace();
        // An empty argument list is accepted only here. After a comma another expression is
        // required, so "f(a,)" fails at the closing bracket.
        if (!atEnd() && current() == u')') {
            ++m_position;
            return call;
        }
        for (;;) {
            auto argument = readExpression();
            if (!argument)
                return argument;
            call.operands.push_back(std::move(argument).value());
            skipSpace();
            if (atEnd())
                return fail(u"\")\" expected after the arguments of \"%1\""_s.arg(call.text));
            const QChar separator = current();
            ++m_position;
            if (separator == u')')
                return call;
            if (separator != u',')
                return fail(u"\",\" or \")\" expected in the arguments of \"%1\""_s.arg(call.text));
        }
    }

    QStringView m_text;
    qsizetype m_position = 0;
    int m_parts = 0;
};

// A block whose closing tag has not been read yet. Its node fills up in place, and inElse tells
// which of its two branches is growing.
struct OpenBlock {
    Node node;
    bool inElse = false;
};

// Open blocks are only ever of kind If or For, so two names are enough.
QString blockName(Node::Kind kind)
{
    return kind == Node::Kind::For ? u"for"_s : u"if"_s;
}

class Parser {
public:
    // Source and file name are kept as a view and a reference and must outlive the parser. An
    // instance serves for one parse(), which moves the finished nodes out.
    Parser(QByteArrayView source, const QString &file)
        : m_source(source)
        , m_file(file)
    {}

    Expected<std::vector<Node>, TemplateError> parse()
    {
        qsizetype position = 0;
        while (position < m_source.size()) {
            const qsizetype open = m_source.indexOf("{{", position);
            if (open < 0) {
                addText(m_source.sliced(position));
                break;
            }
            // Added first, so that m_line has moved on to the line of the tag by the time the tag
            // is read.
            addText(m_source.sliced(position, open - position));
            // The exclamation mark must come right after the braces; "{{ !x}}" is read as an
            // expression and refused.
            auto next = open + 2 < m_source.size() && m_source[open + 2] == '!' ? skipComment(open)
                                                                                : readTag(open);
            if (!next)
                return Unexpected(std::move(next).error());
            // Both readers return the position just past the closing braces, so every round
            // consumes input and the loop ends.
            position = *next;
        }
        // Only the innermost open block is reported, with the line of its opening tag.
        if (!m_open.empty()) {
            const OpenBlock &block = m_open.back();
            return Unexpected(error(Code::UnclosedBlock, block.node.line,
                                    u"{{#%1}} is never closed"_s.arg(blockName(block.node.kind))));
        }
        return std::move(m_nodes);
    }

private:
    TemplateError error(Code code, int line, QString message) const
    {
        return TemplateError{code, std::move(message), m_file, line};
    }

    // Where the next node belongs. The reference is good only until m_open or the node lists
    // change, so callers fetch it anew each time.
    std::vector<Node> &target()
    {
        if (m_open.empty())
            return m_nodes;
        OpenBlock &block = m_open.back();
        return block.inElse ? block.node.otherwise : block.node.body;
    }

    void addText(QByteArrayView text)
    {
        if (text.isEmpty())
            return;
        std::vector<Node> &nodes = target();
        // Text on both sides of a comment joins into one node: "a{{! x }}b" gives a single "ab",
        // with the line of its first part.
        if (!nodes.empty() && nodes.back().kind == Node::Kind::Text)
            nodes.back().text.append(text);
        else
            nodes.push_back(Node{Node::Kind::Text, m_line, text.toByteArray(), {}, {}, {}, {}});
        // Counted after the node is made, so a text node carries the line it starts on.
        m_line += int(text.count('\n'));
    }

    Expected<qsizetype, TemplateError> skipComment(qsizetype open)
    {
        // Quotes mean nothing in a comment; the first "}}" ends it.
        const qsizetype close = m_source.indexOf("}}", open + 3);
        if (close < 0)
            return Unexpected(error(Code::UnclosedTag, m_line, u"\"{{!\" without \"}}\""_s));
        m_line += int(m_source.sliced(open, close - open).count('\n'));
        return close + 2;
    }

    // Finds the "}}" of the tag at `open`; a "}}" inside a text literal does not end the tag.
    Expected<qsizetype, TemplateError> findClose(qsizetype open)
    {
        bool inText = false;
        for (qsizetype i = open + 2; i < m_source.size(); ++i) {
            const char c = m_source[i];
            if (inText) {
                // Skips the escaped character, so \" does not end the literal. A newline is not
                // skipped, since it has to reach the check below that ends an unfinished literal.
                if (c == '\\' && i + 1 < m_source.size() && m_source[i + 1] != '\n')
                    ++i;
                else if (c == '"')
                    inText = false;
                else if (c == '\n')
                    break;
                continue;
            }
            if (c == '"')
                inText = true;
            else if (c == '}' && i + 1 < m_source.size() && m_source[i + 1] == '}')
                return i;
        }
        // The loop got here by a newline or the end of input inside a literal, or by the end of
        // input outside one; inText tells these apart.
        if (inText)
            return Unexpected(
                error(Code::UnterminatedText, m_line, u"text without its closing quote"_s));
        return Unexpected(error(Code::UnclosedTag, m_line, u"\"{{\" without \"}}\""_s));
    }

    Expected<qsizetype, TemplateError> readTag(qsizetype open)
    {
        const auto close = findClose(open);
        if (!close)
            return Unexpected(close.error());
        const QByteArrayView raw = m_source.sliced(open + 2, *close - open - 2);
        // Trimming allows "{{ #if a }}". A space after the # is not skipped, so "{{# if a}}" is an
        // unknown block. The views passed on below point into this string, which lives until the
        // tag is done.
        const QString content = QString::fromUtf8(raw).trimmed();
        // Taken before the newlines in the tag are counted, so nodes and errors carry the line on
        // which the tag starts.
        const int line = m_line;
        std::optional<TemplateError> failure;
        if (content.startsWith(u'#'))
            failure = openBlock(QStringView(content).mid(1), line);
        else if (content.startsWith(u'/'))
            failure = closeBlock(QStringView(content).mid(1), line);
        else
            failure = addPrint(content, line);
        if (failure)
            return Unexpected(std::move(*failure));
        m_line += int(raw.count('\n'));
        return *close + 2;
    }

    std::optional<TemplateError> addPrint(QStringView content, int line)
    {
        // An empty tag ends up here too and fails with "expression expected".
        auto expression = ExpressionReader(content).readAll();
        if (!expression)
            return error(expression.error().code, line, expression.error().message);
        target().push_back(
            Node{Node::Kind::Print, line, {}, std::move(expression).value(), {}, {}, {}});
        return std::nullopt;
    }

    std::optional<TemplateError> openBlock(QStringView content, int line)
    {
        ExpressionReader reader(content);
        const QString word = reader.readIdentifier();
        if (word == u"else") {
            reader.skipSpace();
            if (!reader.atEnd())
                return error(Code::InvalidExpression, line, u"{{#else}} takes nothing"_s);
            if (m_open.empty())
                return error(Code::StrayTag, line, u"{{#else}} outside a block"_s);
            OpenBlock &block = m_open.back();
            if (block.inElse) {
                return error(Code::StrayTag, line,
                             u"second {{#else}} in {{#%1}} of line %2"_s.arg(
                                 blockName(block.node.kind), QString::number(block.node.line)));
            }
            // An else tag makes no node; it only turns target() to the other branch of the open
            // block.
            block.inElse = true;
            return std::nullopt;
        }
        Node node{Node::Kind::If, line, {}, {}, {}, {}, {}};
        if (word == u"for") {
            node.kind = Node::Kind::For;
            reader.skipSpace();
            node.variable = reader.readIdentifier();
            reader.skipSpace();
            // For "{{#for x in items}}" the variable is x, and what remains for the expression is
            // " items".
            if (node.variable.isEmpty() || reader.readIdentifier() != u"in")
                return error(Code::InvalidExpression, line, u"{{#for name in list}} expected"_s);
            content = reader.rest();
        } else if (word == u"if") {
            content = reader.rest();
        } else {
            return error(Code::UnknownBlock, line, u"unknown block \"%1\""_s.arg(content));
        }
        // A new reader over the rest of the tag, so its count of parts starts from zero.
        auto expression = ExpressionReader(content).readAll();
        if (!expression)
            return error(expression.error().code, line, expression.error().message);
        node.expression = std::move(expression).value();
        // Checked before the push: with 100 blocks open, the next one is refused.
        if (m_open.size() >= maxOpenBlocks)
            return error(Code::TooDeeplyNested, line, u"blocks nested too deeply"_s);
        // The block is not in the tree yet; closeBlock() puts it there once its branches are
        // complete.
        m_open.push_back(OpenBlock{std::move(node), false});
        return std::nullopt;
    }

    std::optional<TemplateError> closeBlock(QStringView content, int line)
    {
        ExpressionReader reader(content);
        const QString word = reader.readIdentifier();
        reader.skipSpace();
        if ((word != u"if" && word != u"for") || !reader.atEnd())
            return error(Code::UnknownBlock, line, u"unknown block \"/%1\""_s.arg(content));
        const Node::Kind kind = word == u"for" ? Node::Kind::For : Node::Kind::If;
        if (m_open.empty())
            return error(Code::StrayTag, line, u"{{/%1}} without {{#%1}}"_s.arg(word));
        // Blocks must close in reverse order, so "{{#if a}}{{#for x in b}}{{/if}}" fails here.
        if (m_open.back().node.kind != kind) {
            const Node &open = m_open.back().node;
            return error(Code::StrayTag, line,
                         u"{{/%1}} where {{#%2}} of line %3 is open"_s.arg(
                             word, blockName(open.kind), QString::number(open.line)));
        }
        // The order matters: the node is moved out before pop_back() destroys its entry, and
        // target() is asked only after the pop, when it names the parent's branch or the top level
        // instead of the block itself.
        Node node = std::move(m_open.back().node);
        m_open.pop_back();
        target().push_back(std::move(node));
        return std::nullopt;
    }

    QByteArrayView m_source;
    const QString &m_file;
    // Counts from 1; while a tag is being read it holds the line on which that tag starts.
    int m_line = 1;
    std::vector<Node> m_nodes;
    // Innermost block last; it must be empty at the end of the input for the parse to succeed.
    std::vector<OpenBlock> m_open;
};

} // namespace

Expected<std::vector<Node>, TemplateError> parseTemplate(QByteArrayView source, const QString &file)
{
    return Parser(source, file).parse();
}

} // namespace mintrel::detail
