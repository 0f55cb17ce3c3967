#include "xmlelement.h"

#include <QXmlStreamWriter>

#include <cstring>
#include <string_view>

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
// throughout. The UTF-8 bytes are measured first and then written into a buffer of exactly that
// size.
constexpr qsizetype notPlain = -1;

// The UTF-8 length of the character at `text[i]`, 0 for the low half of a surrogate pair that
// its high half counted.
qsizetype utf8Length(QStringView text, qsizetype i)
{
    const char16_t c = text[i].unicode();
    if (c < 0x80)
        return 1;
    if (c < 0x800)
        return 2;
    if (QChar::isHighSurrogate(c) && i + 1 < text.size() && text[i + 1].isLowSurrogate())
        return 4;
    if (QChar::isLowSurrogate(c) && i > 0 && text[i - 1].isHighSurrogate())
        return 0;
    return 3;
}

// The UTF-8 length of `text` once escaped, or `notPlain`.
qsizetype escapedLength(QStringView text)
{
    qsizetype length = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        switch (text[i].unicode()) {
        case u'<':
        case u'>':
            length += 4;
            break;
        case u'&':
            length += 5;
            break;
        case u'"':
            length += 6;
            break;
        default:
            if (text[i].unicode() < 0x20)
                return notPlain;
            length += utf8Length(text, i);
        }
    }
    return length;
}

// The UTF-8 length of a name or attribute key, which is written as it is; `notPlain` for one
// that would need escaping.
qsizetype nameLength(QStringView name)
{
    for (const QChar c : name) {
        if (c == u'<' || c == u'>' || c == u'&' || c == u'"')
            return notPlain;
    }
    return escapedLength(name);
}

qsizetype plainLength(const XMLElement &element, int depth)
{
    const qsizetype name = nameLength(element.name());
    const qsizetype text = escapedLength(element.text());
    if (name == notPlain || text == notPlain ||
        (!element.text().isEmpty() && !element.children().empty()))
        return notPlain;
    // A line break, the indentation and "<" with the name.
    qsizetype length = 1 + depth * 4 + 1 + name;
    for (const auto &[key, value] : element.attributes()) {
        const qsizetype keyLength = nameLength(key);
        const qsizetype valueLength = escapedLength(value);
        if (keyLength == notPlain || valueLength == notPlain)
            return notPlain;
        length += 1 + keyLength + 2 + valueLength + 1;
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
    return length + 2 + name + 1;
}

void putASCII(char *&out, std::string_view text)
{
    std::memcpy(out, text.data(), text.size());
    out += text.size();
}

void putIndentation(char *&out, int depth)
{
    std::memset(out, ' ', std::size_t(depth) * 4);
    out += depth * 4;
}

// The character at `text[i]` in UTF-8; gives how many UTF-16 units it took.
qsizetype putCharacter(char *&out, QStringView text, qsizetype i)
{
    const char16_t c = text[i].unicode();
    if (c < 0x80) {
        *out++ = char(c);
        return 1;
    }
    if (c < 0x800) {
        *out++ = char(0xC0 | (c >> 6));
        *out++ = char(0x80 | (c & 0x3F));
        return 1;
    }
    if (QChar::isHighSurrogate(c) && i + 1 < text.size() && text[i + 1].isLowSurrogate()) {
        const char32_t scalar = QChar::surrogateToUcs4(c, text[i + 1].unicode());
        *out++ = char(0xF0 | (scalar >> 18));
        *out++ = char(0x80 | ((scalar >> 12) & 0x3F));
        *out++ = char(0x80 | ((scalar >> 6) & 0x3F));
        *out++ = char(0x80 | (scalar & 0x3F));
        return 2;
    }
    *out++ = char(0xE0 | (c >> 12));
    *out++ = char(0x80 | ((c >> 6) & 0x3F));
    *out++ = char(0x80 | (c & 0x3F));
    return 1;
}

void putText(char *&out, QStringView text)
{
    for (qsizetype i = 0; i < text.size();)
        i += putCharacter(out, text, i);
}

void putEscaped(char *&out, QStringView text)
{
    for (qsizetype i = 0; i < text.size();) {
        switch (text[i].unicode()) {
        case u'<':
            putASCII(out, "&lt;");
            ++i;
            break;
        case u'>':
            putASCII(out, "&gt;");
            ++i;
            break;
        case u'&':
            putASCII(out, "&amp;");
            ++i;
            break;
        case u'"':
            putASCII(out, "&quot;");
            ++i;
            break;
        default:
            i += putCharacter(out, text, i);
        }
    }
}

void writePlain(char *&out, const XMLElement &element, int depth)
{
    *out++ = '\n';
    putIndentation(out, depth);
    *out++ = '<';
    putText(out, element.name());
    for (const auto &[name, value] : element.attributes()) {
        *out++ = ' ';
        putText(out, name);
        putASCII(out, "=\"");
        putEscaped(out, value);
        *out++ = '"';
    }
    if (element.children().empty() && element.text().isEmpty()) {
        putASCII(out, "/>");
        return;
    }
    *out++ = '>';
    if (element.children().empty()) {
        putEscaped(out, element.text());
    } else {
        for (const XMLElement &child : element.children())
            writePlain(out, child, depth + 1);
        *out++ = '\n';
        putIndentation(out, depth);
    }
    putASCII(out, "</");
    putText(out, element.name());
    *out++ = '>';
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
    constexpr std::string_view declaration = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>";
    QByteArray data(qsizetype(declaration.size()) + length + 1, Qt::Uninitialized);
    char *out = data.data();
    putASCII(out, declaration);
    writePlain(out, *this, 0);
    *out++ = '\n';
    Q_ASSERT(out == data.data() + data.size());
    return data;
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
