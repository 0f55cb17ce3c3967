#pragma once

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringView>

#include <memory>
#include <vector>

class QIODevice;

namespace tarnwick {

/// One element of an XML document held in memory. Payment files are built whole before any
/// byte is written, so that a writer that fails part-way leaves nothing behind.
class XMLElement {
public:
    explicit XMLElement(QString name, QString text = {});

    const QString &name() const { return m_name; }
    const QString &text() const { return m_text; }
    const std::vector<XMLElement> &children() const { return m_children; }
    /// Attributes in the order they were set; they are written in that order.
    const QList<QPair<QString, QString>> &attributes() const { return m_attributes; }

    void setAttribute(const QString &name, const QString &value);
    /// Appends `child` and returns the appended element.
    XMLElement &append(XMLElement child);
    /// Appends an element holding only `text`.
    XMLElement &append(const QString &name, const QString &text);

    /// The first child named `name`; none when there is none.
    const XMLElement *child(QStringView name) const;
    /// The text at the end of a path of child names; empty when the path leads nowhere.
    QString textAt(QStringView path) const;

    /// The document with this element as its root: UTF-8 with the XML declaration, one element
    /// per line, children indented by four blanks.
    QByteArray documentData() const;
    /// The same document as Qt's stream writer writes it; `documentData` gives the same bytes
    /// faster, and this for what it cannot lay out itself.
    QByteArray streamedDocumentData() const;

private:
    QString m_name;
    QString m_text;
    QList<QPair<QString, QString>> m_attributes;
    std::vector<XMLElement> m_children;
};

/// Writes a document element by element to a device, byte for byte as `documentData` lays out
/// the same tree, so that a document of a million elements never stands whole in memory. Only
/// plain documents: where `documentData` would fall back to the stream writer, `finish` says so
/// and the device holds no useful document.
class XMLDocumentStream {
public:
    /// Writes the XML declaration.
    explicit XMLDocumentStream(QIODevice &device);
    ~XMLDocumentStream();
    XMLDocumentStream(const XMLDocumentStream &) = delete;
    XMLDocumentStream &operator=(const XMLDocumentStream &) = delete;

    /// Begins \a element, of which only the name and attributes count: what is written until
    /// the matching `close` are its children.
    void open(const XMLElement &element);
    /// Writes \a element whole, as a child of the element opened last.
    void write(const XMLElement &element);
    /// Ends the element opened last.
    void close();
    /// Ends the document and hands the rest to the device; false when an element was not plain.
    /// Whether the device took every byte, it records itself.
    bool finish();

private:
    class Writer;
    std::unique_ptr<Writer> m_writer;
};

} // namespace tarnwick
