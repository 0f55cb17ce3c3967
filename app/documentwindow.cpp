#include "documentwindow.h"

#include "document.h"

#include <QFileInfo>

using namespace Qt::StringLiterals;

namespace tarnwick {

QString documentWindowTitle(const QString &prefix, const QString &documentPath)
{
    return prefix + u" \u2013 "_s + QFileInfo(documentPath).completeBaseName();
}

DocumentWindowController::DocumentWindowController(Document &document, QString titlePrefix,
                                                   QWidget *parent)
    : QWidget(parent)
    , m_document(&document)
    , m_titlePrefix(std::move(titlePrefix))
{
    setWindowTitle(documentWindowTitle(m_titlePrefix, document.filePath()));
    // A document that closes (also after a failed write) takes its windows with it.
    connect(&document, &Document::closed, this, &QWidget::close);
}

Document *DocumentWindowController::document() const
{
    return m_document.data();
}

} // namespace tarnwick
