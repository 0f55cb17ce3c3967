#include "xmlelement.h"

#include <QXmlStreamWriter>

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

// Whether the element and everything in it are written as `writePlain` writes them: no control
// characters (which the stream writer escapes or refuses) and no text beside children (which it
// lays out in its own way). Payment files are such documents throughout.
bool isPlainText(const QString &text)
{
    for (const QChar c : text) {
        if (c.unicode() < 0x20)
            return false;
    }
    return true;
}

bool isPlain(const XMLElement &element)
{
    if (!isPlainText(element.name()) || !isPlainText(element.text()) ||
        (!element.text().isEmpty() && !element.children().empty()))
        return false;
    for (const auto &[name, value] : element.attributes()) {
        if (!isPlainText(name) || !isPlainText(value))
            return false;
    }
    for (const XMLElement &child : element.children()) {
        if (!isPlain(child))
            return false;
    }
    return true;
}

void appendEscaped(QString &out, const QString &text)
{
    for (const QChar c : text) {
        switch (c.unicode()) {
        case u'<':
            out += u"&lt;";
            break;
        case u'>':
            out += u"&gt;";
            break;
        case u'&':
            out += u"&amp;";
            break;
        case u'"':
            out += u"&quot;";
            break;
        default:
            out += c;
        }
    }
}

// The same bytes as the stream writer with four blanks of indentation gives a plain element, in
// a fraction of its time: an order of ten thousand payments is some hundred thousand elements.
void writePlain(QString &out, const XMLElement &element, int depth)
{
    out += u'\n';
    out += QString(depth * 4, u' ');
    out += u'<';
    out += element.name();
    for (const auto &[name, value] : element.attributes()) {
        out += u' ';
        out += name;
        out += u"=\"";
        appendEscaped(out, value);
        out += u'"';
    }
    if (element.children().empty() && element.text().isEmpty()) {
        out += u"/>";
        return;
    }
    out += u'>';
    if (element.children().empty()) {
        appendEscaped(out, element.text());
    } else {
        for (const XMLElement &child : element.children())
            writePlain(out, child, depth + 1);
        out += u'\n';
        out += QString(depth * 4, u' ');
    }
    out += u"</";
    out += element.name();
    out += u'>';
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
    if (!isEmptyRoot && isPlain(*this)) {
        QString text = u"<?xml version=\"1.0\" encoding=\"UTF-8\"?>"_s;
        writePlain(text, *this, 0);
        text += u'\n';
        return text.toUtf8();
    }
    return streamedDocumentData();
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
