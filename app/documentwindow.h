#pragma once

#include <QPointer>
#include <QString>
#include <QWidget>

namespace tarnwick {

class Document;

/// The title of a document's window: its prefix, an en dash, and the document's name without its
/// last extension.
QString documentWindowTitle(const QString &prefix, const QString &documentPath);

/// The base of a document's windows: titled after the document, and gone with it.
class DocumentWindowController : public QWidget {
public:
    DocumentWindowController(Document &document, QString titlePrefix, QWidget *parent = nullptr);

    Document *document() const;
    QString titlePrefix() const { return m_titlePrefix; }

private:
    QPointer<Document> m_document;
    QString m_titlePrefix;
};

} // namespace tarnwick
