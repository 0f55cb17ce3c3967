#include "xmlelement.h"

#include <QIODevice>
#include <QStringEncoder>
#include <QXmlStreamWriter>

#include <algorithm>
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
// throughout. The UTF-8 bytes go straight into one buffer, which grows before each element by
// what that element can take at most.

// Names and attribute keys are written as they are, so they must need no escaping either.
bool isPlainName(QStringView name)
{
    return std::none_of(name.begin(), name.end(), [](QChar c) {
        return c.unicode() < 0x20 || c == u'<' || c == u'>' || c == u'&' || c == u'"';
    });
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

// Qt's encoder turns a whole run into UTF-8 at once, far faster than character by character;
// ASCII, which names and most texts of a payment file are throughout, is cheaper still copied
// as it is. The encoder keeps a high surrogate that ends a run for the next one, so after such
// a run everything goes through it again, as it always did.
class UTF8Encoder {
public:
    void put(char *&out, QStringView text)
    {
        if (text.isEmpty())
            return;
        const char16_t *each = text.utf16();
        const char16_t *const end = each + text.size();
        if (!m_holdsSurrogate) {
            for (; each != end && *each < 0x80; ++each)
                *out++ = char(*each);
            if (each == end)
                return;
        }
        out = m_encoder.appendToBuffer(out, QStringView(each, end));
        m_holdsSurrogate = QChar::isHighSurrogate(*(end - 1));
    }

private:
    QStringEncoder m_encoder{QStringConverter::Utf8};
    bool m_holdsSurrogate = false;
};

void putText(char *&out, UTF8Encoder &encoder, QStringView text)
{
    encoder.put(out, text);
}

// The text escaped; false when it holds a control character, which a plain document has not.
bool putEscaped(char *&out, UTF8Encoder &encoder, QStringView text)
{
    qsizetype start = 0;
    const qsizetype size = text.size();
    for (qsizetype i = 0; i < size; ++i) {
        const char16_t c = text[i].unicode();
        if (c > u'>')
            continue;
        std::string_view escaped;
        if (c == u'<')
            escaped = "&lt;";
        else if (c == u'>')
            escaped = "&gt;";
        else if (c == u'&')
            escaped = "&amp;";
        else if (c == u'"')
            escaped = "&quot;";
        else if (c < 0x20)
            return false;
        else
            continue;
        putText(out, encoder, text.mid(start, i - start));
        putASCII(out, escaped);
        start = i + 1;
    }
    putText(out, encoder, text.mid(start));
    return true;
}

class PlainWriter {
public:
    /// Appends \a element at \a depth; false, with the buffer in no useful state, when the
    /// element is not plain.
    bool write(const XMLElement &element, int depth);
    /// Appends the start tag of \a element at \a depth without its closing bracket, which its
    /// first child adds (`endStartTag`); false when the name or an attribute is not plain.
    bool writeStartTag(const XMLElement &element, int depth);
    void endStartTag() { writeASCII(">"); }
    /// Closes the element \a name at \a depth: "/>" when it got no child, else its end tag.
    void writeEndTag(const QString &name, int depth, bool hadChildren);
    /// Hands the bytes written so far to \a device and empties the buffer.
    void flushTo(QIODevice &device)
    {
        if (m_used > 0)
            device.write(m_data.constData(), m_used);
        m_used = 0;
    }
    qsizetype size() const { return m_used; }
    void writeASCII(std::string_view text)
    {
        char *out = room(qsizetype(text.size()));
        putASCII(out, text);
        m_used = out - m_data.data();
    }
    QByteArray take()
    {
        m_data.truncate(m_used);
        return std::move(m_data);
    }

private:
    // A UTF-16 unit takes at most three bytes in UTF-8, and six once escaped ("&quot;").
    static constexpr qsizetype mostBytesPerUnit = 3;
    static constexpr qsizetype mostEscapedBytesPerUnit = 6;

    // The most bytes the start tag of \a element at \a depth takes without its closing
    // bracket, or -1 when its name or an attribute is not plain.
    static qsizetype startTagRoom(const XMLElement &element, int depth);
    // Puts that start tag at \a out; false when an attribute's value is not plain.
    bool putStartTag(char *&out, const XMLElement &element, int depth);

    char *room(qsizetype bytes)
    {
        if (m_data.size() - m_used < bytes)
            m_data.resize(std::max(m_data.size() * 2, m_used + bytes));
        return m_data.data() + m_used;
    }

    QByteArray m_data;
    qsizetype m_used = 0;
    UTF8Encoder m_encoder;
};

bool PlainWriter::write(const XMLElement &element, int depth)
{
    const QString &name = element.name();
    const QString &text = element.text();
    const bool hasChildren = !element.children().empty();
    const qsizetype startTag = startTagRoom(element, depth);
    if (startTag < 0 || (!text.isEmpty() && hasChildren))
        return false;
    char *out = room(startTag + depth * 4 + name.size() * mostBytesPerUnit + 5 +
                     text.size() * mostEscapedBytesPerUnit);
    if (!putStartTag(out, element, depth))
        return false;
    if (!hasChildren && text.isEmpty()) {
        putASCII(out, "/>");
        m_used = out - m_data.data();
        return true;
    }
    *out++ = '>';
    if (hasChildren) {
        m_used = out - m_data.data();
        for (const XMLElement &child : element.children()) {
            if (!write(child, depth + 1))
                return false;
        }
        out = room(1 + depth * 4 + 3 + name.size() * mostBytesPerUnit);
        *out++ = '\n';
        putIndentation(out, depth);
    } else if (!putEscaped(out, m_encoder, text)) {
        return false;
    }
    putASCII(out, "</");
    putText(out, m_encoder, name);
    *out++ = '>';
    m_used = out - m_data.data();
    return true;
}

bool PlainWriter::writeStartTag(const XMLElement &element, int depth)
{
    const qsizetype startTag = startTagRoom(element, depth);
    if (startTag < 0)
        return false;
    char *out = room(startTag);
    if (!putStartTag(out, element, depth))
        return false;
    m_used = out - m_data.data();
    return true;
}

qsizetype PlainWriter::startTagRoom(const XMLElement &element, int depth)
{
    const QString &name = element.name();
    if (!isPlainName(name))
        return -1;
    qsizetype most = 2 + depth * 4 + name.size() * mostBytesPerUnit;
    for (const auto &[key, value] : element.attributes()) {
        if (!isPlainName(key))
            return -1;
        most += 4 + key.size() * mostBytesPerUnit + value.size() * mostEscapedBytesPerUnit;
    }
    return most;
}

bool PlainWriter::putStartTag(char *&out, const XMLElement &element, int depth)
{
    *out++ = '\n';
    putIndentation(out, depth);
    *out++ = '<';
    putText(out, m_encoder, element.name());
    for (const auto &[key, value] : element.attributes()) {
        *out++ = ' ';
        putText(out, m_encoder, key);
        putASCII(out, "=\"");
        if (!putEscaped(out, m_encoder, value))
            return false;
        *out++ = '"';
    }
    return true;
}

void PlainWriter::writeEndTag(const QString &name, int depth, bool hadChildren)
{
    if (!hadChildren) {
        writeASCII("/>");
        return;
    }
    char *out = room(1 + depth * 4 + 3 + name.size() * mostBytesPerUnit);
    *out++ = '\n';
    putIndentation(out, depth);
    putASCII(out, "</");
    putText(out, m_encoder, name);
    *out++ = '>';
    m_used = out - m_data.data();
}

} // namespace

// The open elements are a stack of names, each with whether its start tag still lacks its
// bracket (no child yet). The buffer goes to the device whenever it holds a good part of a
// megabyte, so that memory stays bounded whatever the document's length.
class XMLDocumentStream::Writer {
public:
    explicit Writer(QIODevice &device)
        : m_device(device)
    {
        m_plain.writeASCII("<?xml version=\"1.0\" encoding=\"UTF-8\"?>");
    }

    void open(const XMLElement &element)
    {
        if (!beginChild())
            return;
        m_isPlain = m_plain.writeStartTag(element, depth());
        m_open.push_back({element.name(), false});
    }
    void write(const XMLElement &element)
    {
        if (!beginChild())
            return;
        m_isPlain = m_plain.write(element, depth());
        flushWhenFull();
    }
    void close()
    {
        if (!m_isPlain || m_open.empty())
            return;
        const Open ended = std::move(m_open.back());
        m_open.pop_back();
        m_plain.writeEndTag(ended.name, depth(), ended.hasChildren);
        flushWhenFull();
    }
    bool finish()
    {
        if (!m_isPlain || !m_open.empty())
            return false;
        m_plain.writeASCII("\n");
        m_plain.flushTo(m_device);
        return true;
    }

private:
    struct Open {
        QString name;
        bool hasChildren = false;
    };
    static constexpr qsizetype flushSize = 512 * 1024;

    int depth() const { return int(m_open.size()); }
    // Closes the start tag of the element the child goes into; false once the document is not
    // plain.
    bool beginChild()
    {
        if (!m_isPlain)
            return false;
        if (!m_open.empty() && !m_open.back().hasChildren) {
            m_plain.endStartTag();
            m_open.back().hasChildren = true;
        }
        return true;
    }
    void flushWhenFull()
    {
        if (m_isPlain && m_plain.size() >= flushSize)
            m_plain.flushTo(m_device);
    }

    QIODevice &m_device;
    PlainWriter m_plain;
    std::vector<Open> m_open;
    bool m_isPlain = true;
};

XMLDocumentStream::XMLDocumentStream(QIODevice &device)
    : m_writer(std::make_unique<Writer>(device))
{}

XMLDocumentStream::~XMLDocumentStream() = default;

void XMLDocumentStream::open(const XMLElement &element)
{
    m_writer->open(element);
}

void XMLDocumentStream::write(const XMLElement &element)
{
    m_writer->write(element);
}

void XMLDocumentStream::close()
{
    m_writer->close();
}

bool XMLDocumentStream::finish()
{
    return m_writer->finish();
}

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
    if (isEmptyRoot)
        return streamedDocumentData();
    PlainWriter writer;
    writer.writeASCII("<?xml version=\"1.0\" encoding=\"UTF-8\"?>");
    if (!writer.write(*this, 0))
        return streamedDocumentData();
    writer.writeASCII("\n");
    return writer.take();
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
