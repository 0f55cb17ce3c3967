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
