#pragma once

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringView>

#include <vector>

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

} // namespace tarnwick
