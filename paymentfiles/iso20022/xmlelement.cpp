#include "xmlelement.h"

#include <QXmlStreamWriter>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace tarnwick {

namespace {

void writeElement(QXmlStreamWriter &writer, const XMLElement &element)
{
    if (element.children().empty() && element.text().isEmpty()) {
        writer.writeEmptyElement(element.name());
        for (const auto &[name, value] : element.attributes())
            writer.writeAttribute(name, value);
        return;
    }
    writer.writeStartElement(element.name());
    for (const auto &[name, value] : element.attributes())
        writer.writeAttribute(name, value);
    if (!element.text().isEmpty())
        writer.writeCharacters(element.text());
    for (const XMLElement &child : element.children())
        writeElement(writer, child);
    writer.writeEndElement();
}

// A plain document is laid out as the stream writer with four blanks of indentation lays it
// out, in a fraction of its time: an order of ten thousand payments is some hundred thousand
// elements. Plain means no control characters (which the stream writer escapes or refuses) and
// no text beside children (which it lays out in its own way); payment files are such documents
// throughout. The text is measured first and then written into a buffer of exactly that size.
constexpr qsizetype notPlain = -1;

// The length of `text` once escaped, or `notPlain`.
qsizetype escapedLength(const QString &text)
{
    qsizetype length = text.size();
    for (const QChar c : text) {
        switch (c.unicode()) {
        case u'<':
        case u'>':
            length += 3;
            break;
        case u'&':
            length += 4;
            break;
        case u'"':
            length += 5;
            break;
        default:
            if (c.unicode() < 0x20)
                return notPlain;
        }
    }
    return length;
}

qsizetype plainLength(const XMLElement &element, int depth)
{
    const qsizetype name = escapedLength(element.name());
    const qsizetype text = escapedLength(element.text());
    if (name == notPlain || text == notPlain ||
        (!element.text().isEmpty() && !element.children().empty()))
        return notPlain;
    // A line break, the indentation and "<" with the name.
    qsizetype length = 1 + depth * 4 + 1 + element.name().size();
    for (const auto &[key, value] : element.attributes()) {
        const qsizetype keyLength = escapedLength(key);
        const qsizetype valueLength = escapedLength(value);
        if (keyLength == notPlain || valueLength == notPlain)
            return notPlain;
        length += 1 + key.size() + 2 + valueLength + 1;
    }
    if (element.children().empty() && element.text().isEmpty())
        return length + 2;
    length += 1;
    if (element.children().empty()) {
        length += text;
    } else {
        for (const XMLElement &child : element.children()) {
            const qsizetype childLength = plainLength(child, depth + 1);
            if (childLength == notPlain)
                return notPlain;
            length += childLength;
        }
        length += 1 + depth * 4;
    }
    return length + 2 + element.name().size() + 1;
}

void put(QChar *&out, QStringView text)
{
    std::copy(text.begin(), text.end(), out);
    out += text.size();
}

void putIndentation(QChar *&out, int depth)
{
    std::fill_n(out, depth * 4, QChar(u' '));
    out += depth * 4;
}

void putEscaped(QChar *&out, const QString &text)
{
    for (const QChar c : text) {
        switch (c.unicode()) {
        case u'<':
            put(out, u"&lt;");
            break;
        case u'>':
            put(out, u"&gt;");
            break;
        case u'&':
            put(out, u"&amp;");
            break;
        case u'"':
            put(out, u"&quot;");
            break;
        default:
            *out++ = c;
        }
    }
}

void writePlain(QChar *&out, const XMLElement &element, int depth)
{
    *out++ = u'\n';
    putIndentation(out, depth);
    *out++ = u'<';
    put(out, element.name());
    for (const auto &[name, value] : element.attributes()) {
        *out++ = u' ';
        put(out, name);
        put(out, u"=\"");
        putEscaped(out, value);
        *out++ = u'"';
    }
    if (element.children().empty() && element.text().isEmpty()) {
        put(out, u"/>");
        return;
    }
    *out++ = u'>';
    if (element.children().empty()) {
        putEscaped(out, element.text());
    } else {
        for (const XMLElement &child : element.children())
            writePlain(out, child, depth + 1);
        *out++ = u'\n';
        putIndentation(out, depth);
    }
    put(out, u"</");
    put(out, element.name());
    *out++ = u'>';
}

} // namespace

XMLElement::XMLElement(QString name, QString text)
    : m_name(std::move(name))
    , m_text(std::move(text))
{}

void XMLElement::setAttribute(const QString &name, const QString &value)
{
    m_attributes.append({name, value});
}

XMLElement &XMLElement::append(XMLElement child)
{
    m_children.push_back(std::move(child));
    return m_children.back();
}

XMLElement &XMLElement::append(const QString &name, const QString &text)
{
    return append(XMLElement(name, text));
}

const XMLElement *XMLElement::child(QStringView name) const
{
    for (const XMLElement &candidate : m_children) {
        if (candidate.name() == name)
            return &candidate;
    }
    return nullptr;
}

QString XMLElement::textAt(QStringView path) const
{
    const XMLElement *element = this;
    for (const QStringView step : path.split(u'/')) {
        element = element->child(step);
        if (!element)
            return {};
    }
    return element->text();
}

QByteArray XMLElement::documentData() const
{
    // An empty root the stream writer closes in a way of its own; no payment file is one.
    const bool isEmptyRoot = m_children.empty() && m_text.isEmpty();
    const qsizetype length = isEmptyRoot ? notPlain : plainLength(*this, 0);
    if (length == notPlain)
        return streamedDocumentData();
    constexpr QStringView declaration = u"<?xml version=\"1.0\" encoding=\"UTF-8\"?>";
    QString text(declaration.size() + length + 1, Qt::Uninitialized);
    QChar *out = text.data();
    put(out, declaration);
    writePlain(out, *this, 0);
    *out++ = u'\n';
    Q_ASSERT(out == text.data() + text.size());
    return text.toUtf8();
}

QByteArray XMLElement::streamedDocumentData() const
{
    QByteArray data;
    QXmlStreamWriter writer(&data);
    writer.setAutoFormatting(true);
    writer.setAutoFormattingIndent(4);
    writer.writeStartDocument(u"1.0"_s);
    writeElement(writer, *this);
    writer.writeEndDocument();
    return data;
}

} // namespace tarnwick
