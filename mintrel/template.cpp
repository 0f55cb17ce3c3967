/*
 * Renders a parsed template into one UTF-8 page. Parsing and loading both end in a Template that
 * shares an immutable node tree, and each render() call walks that tree with its own locals, its
 * own Renderer and its own buffer. The Renderer goes through the nodes recursively, gets the value
 * of each tag from the data source and appends text, escaped values or a chosen branch to the
 * page. The first failure travels back up through every level as a TemplateError, and the partly
 * filled buffer is dropped with it.
 */
#include "template.h"

#include "templatedatasource.h"
#include "templatenodes.h"
#include "templateparser.h"

#include <QFile>

using namespace Qt::StringLiterals;

namespace mintrel {

using detail::Expression;
using detail::Node;
using tarnwick::platform::Expected;
using tarnwick::platform::Unexpected;

// Held through a shared_ptr to const, so copies of a Template share one tree and rendering cannot
// change it.
struct Template::Nodes {
    std::vector<Node> nodes;
};

namespace {

// Every printed value goes through here: data comes from imports, QR bills and the phone, and
// must never become markup.
void appendEscaped(QByteArray &page, const QString &text)
{
    // Working on bytes is enough: the five special characters are ASCII, and every byte of a
    // multi-byte UTF-8 sequence is 0x80 or higher, so none of them can match a case.
    const QByteArray bytes = text.toUtf8();
    // A lower bound only, since escaping lengthens the text: "a<b" is 3 bytes here but adds 6 to
    // the page.
    page.reserve(page.size() + bytes.size());
    for (const char c : bytes) {
        switch (c) {
        case '&':
            page.append("&amp;");
            break;
        case '<':
            page.append("&lt;");
            break;
        case '>':
            page.append("&gt;");
            break;
        case '"':
            page.append("&quot;");
            break;
        case '\'':
            page.append("&#39;");
            break;
        default:
            page.append(c);
        }
    }
}

// Keeps references only, so the data source and the locals must outlive it.
class Renderer {
public:
    using Result = TemplateDataSource::Result;

    Renderer(const TemplateDataSource &dataSource, TemplateLocals &locals)
        : m_dataSource(dataSource)
        , m_locals(locals)
    {}

    std::optional<TemplateError> render(const std::vector<Node> &nodes, QByteArray &page)
    {
        // Output written before a failure stays in the page; Template::render() is what discards
        // it.
        for (const Node &node : nodes) {
            if (auto failure = render(node, page))
                return failure;
        }
        return std::nullopt;
    }

private:
    TemplateError error(TemplateError::Code code, int line, QString message) const
    {
        return TemplateError{code, std::move(message), m_locals.currentFile(), line};
    }

    std::optional<TemplateError> render(const Node &node, QByteArray &page)
    {
        // The template's own markup goes out unescaped, in contrast to printed values.
        if (node.kind == Node::Kind::Text) {
            page.append(node.text);
            return std::nullopt;
        }
        // Set before evaluating, because the data source gets the locals and can read the line
        // there. Nested tags overwrite it, so it is set again for each tag.
        m_locals.setCurrentLine(node.line);
        Result value = evaluate(node.expression);
        if (!value)
            return std::move(value).error();
        // Text nodes have already returned; their case only keeps the switch complete.
        switch (node.kind) {
        case Node::Kind::Text:
            break;
        case Node::Kind::Print:
            return print(node, *value, page);
        case Node::Kind::If:
            // An if block without an else part has an empty "otherwise", which renders as nothing.
            return render(value->isTrue() ? node.body : node.otherwise, page);
        case Node::Kind::For:
            return loop(node, *value, page);
        }
        return std::nullopt;
    }

    std::optional<TemplateError> print(const Node &node, const TemplateValue &value,
                                       QByteArray &page)
    {
        // The kind of the value only selects the message; whether it can be printed is decided by
        // printed() alone.
        const std::optional<QString> text = value.printed();
        if (!text) {
            return error(TemplateError::Code::NotPrintable, node.line,
                         value.kind() == TemplateValue::Kind::List
                             ? u"a list cannot be printed"_s
                             : u"an object without text cannot be printed"_s);
        }
        appendEscaped(page, *text);
        return std::nullopt;
    }

    std::optional<TemplateError> loop(const Node &node, const TemplateValue &value,
                                      QByteArray &page)
    {
        // Null counts as an empty list and gives the else part, while any other value that is no
        // list is an error.
        if (value.isNull())
            return render(node.otherwise, page);
        if (value.kind() != TemplateValue::Kind::List) {
            return error(TemplateError::Code::NotAList, node.line,
                         u"{{#for %1 in …}} needs a list"_s.arg(node.variable));
        }
        const TemplateValue::List &list = value.list();
        if (list.isEmpty())
            return render(node.otherwise, page);
        for (const TemplateValue &element : list) {
            // The list was evaluated before this push, so in "{{#for x in x}}" the second x still
            // means the outer variable.
            m_locals.push(node.variable, element);
            std::optional<TemplateError> failure = render(node.body, page);
            // Popped before the failure is looked at, so pushes and pops stay balanced on the
            // error path too.
            m_locals.pop();
            if (failure)
                return failure;
        }
        return std::nullopt;
    }

    Result evaluate(const Expression &expression)
    {
        switch (expression.kind) {
        case Expression::Kind::KeyPath:
            // An error from the page object also counts as an answer and is returned; only an
            // empty optional leads on to the local variables.
            if (auto value = m_dataSource.valueForTemplateKeyPath(expression.text, m_locals))
                return std::move(*value);
            return m_dataSource.templateValueForKeyPath(expression.text, m_locals);
        case Expression::Kind::Text:
            return TemplateValue::fromText(expression.text);
        case Expression::Kind::Integer:
            return TemplateValue::fromInteger(expression.integer);
        case Expression::Kind::Call: {
            QList<TemplateValue> arguments;
            arguments.reserve(qsizetype(expression.operands.size()));
            // Arguments are evaluated from left to right, and the first failure is returned
            // without calling the function.
            for (const Expression &operand : expression.operands) {
                Result argument = evaluate(operand);
                if (!argument)
                    return argument;
                arguments.append(std::move(argument).value());
            }
            return m_dataSource.templateFunction(expression.text, arguments, m_locals);
        }
        case Expression::Kind::Pipe: {
            // front() relies on the parser giving each pipe exactly one operand. In "a | b | c"
            // that operand of c is the pipe b, so b runs first.
            Result operand = evaluate(expression.operands.front());
            if (!operand)
                return operand;
            return m_dataSource.templatePipeString(*operand, expression.text, m_locals);
        }
        }
        // Every kind returns above; this null value only closes the function for the compiler.
        return TemplateValue();
    }

    const TemplateDataSource &m_dataSource;
    TemplateLocals &m_locals;
};

} // namespace

Template::Template(QString file, std::shared_ptr<const Nodes> nodes)
    : m_file(std::move(file))
    , m_nodes(std::move(nodes))
{}

Expected<Template, TemplateError> Template::parse(QByteArrayView source, const QString &file)
{
    auto nodes = detail::parseTemplate(source, file);
    if (!nodes)
        return Unexpected(std::move(nodes).error());
    // The tree is moved, not copied, and becomes const from here on.
    return Template(file, std::make_shared<const Nodes>(Nodes{std::move(nodes).value()}));
}

Expected<Template, TemplateError> Template::load(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        return Unexpected(
            TemplateError{TemplateError::Code::UnreadableFile, file.errorString(), path, 0});
    }
    // The nodes own copies of their text, so the buffer read here need not outlive the call.
    return parse(file.readAll(), path);
}

Expected<QByteArray, TemplateError> Template::render(const TemplateDataSource &dataSource,
                                                     const FunctionTable &functions) const
{
    // Fresh locals for each call, so no loop variable or line number carries over from one
    // rendering to the next.
    TemplateLocals locals(m_file, functions);
    Renderer renderer(dataSource, locals);
    QByteArray page;
    if (auto failure = renderer.render(m_nodes->nodes, page))
        return Unexpected(std::move(*failure));
    return page;
}

} // namespace mintrel
