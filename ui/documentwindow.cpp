#include "documentwindow.h"

#include "frameautosave.h"
#include "screenfit.h"
#include "windowkeys.h"

#include <resources/localizedstrings.h>

#include <QCloseEvent>
#include <QFileInfo>
#include <QMenuBar>
#include <QScrollArea>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace tarnwick {

QString documentWindowTitle(const QString &prefix, const QString &documentPath)
{
    return prefix + u" \u2013 "_s + QFileInfo(documentPath).completeBaseName();
}

QString documentWindowTitle(const QString &prefix, const WindowDocument &document)
{
    const QString title = documentWindowTitle(prefix, document.filePath());
    return document.isReadOnly()
               ? LocalizedStrings::formatValue(u"general.windows.read_only"_s, title)
               : title;
}

DocumentWindowController::DocumentWindowController(QString titlePrefix, QWidget *parent)
    : QWidget(parent)
    , m_titlePrefix(std::move(titlePrefix))
    , m_layout(new QVBoxLayout(this))
    , m_scrollArea(new ScreenFittingScrollArea(this))
{
    setWindowTitle(m_titlePrefix);
    // A form taller than a small screen scrolls instead of pushing its buttons off the screen.
    m_layout->addWidget(m_scrollArea);
}

DocumentWindowController::DocumentWindowController(WindowDocument &document, QString titlePrefix,
                                                   QWidget *parent)
    : DocumentWindowController(std::move(titlePrefix), parent)
{
    setDocument(&document);
}

WindowDocument *DocumentWindowController::document() const
{
    return m_document.data();
}

void DocumentWindowController::setDocument(WindowDocument *document)
{
    if (m_document == document)
        return;
    if (m_document)
        disconnect(m_document, nullptr, this, nullptr);
    m_document = document;
    if (!document)
        return;
    m_documentTitle = documentWindowTitle(m_titlePrefix, *document);
    setWindowTitle(m_documentTitle);
    // A document that closes (also after a failed write) takes its windows with it.
    connect(document, &WindowDocument::closed, this, &QWidget::close);
    connect(document, &WindowDocument::readOnlyReasonChanged, this, [this] {
        // A document may turn read-only while open, and back (its file not writable for a
        // while): the title follows, where the window has not named itself otherwise.
        if (m_document && windowTitle() == m_documentTitle) {
            m_documentTitle = documentWindowTitle(m_titlePrefix, *m_document);
            setWindowTitle(m_documentTitle);
        }
        documentReadOnlyReasonChanged();
    });
    // What the window showed of a reason before it knew its document.
    documentReadOnlyReasonChanged();
}

void DocumentWindowController::setContentViewController(QWidget *content,
                                                        ContentScrolling scrolling)
{
    if (m_content == content)
        return;
    if (m_content) {
        QWidget *former = m_content;
        if (m_scrollArea->widget() == former)
            m_scrollArea->takeWidget();
        else
            m_layout->removeWidget(former);
        former->deleteLater();
        former->hide();
    }
    m_content = content;
    if (!content)
        return;
    switch (scrolling) {
    case ContentScrolling::byWindow:
        m_scrollArea->show();
        m_scrollArea->setWidget(content);
        return;
    case ContentScrolling::byContent:
        // The content keeps its own parts, such as its buttons, out of what scrolls.
        m_scrollArea->hide();
        m_layout->addWidget(content);
        return;
    }
}

void DocumentWindowController::setMenuBar(QMenuBar *menuBar)
{
    m_layout->setMenuBar(menuBar);
}

void DocumentWindowController::showWindow()
{
    show();
    raise();
    activateWindow();
}

void DocumentWindowController::setFrameAutosaveName(const QString &name)
{
    m_frameAutosaveName = name;
    if (name.isEmpty())
        return;
    restoreFrames(this, name);
}

void DocumentWindowController::showEvent(QShowEvent *event)
{
    // Kept frames come from other screens too, and a window manager that pushes a window taller
    // than the screen upwards would have it creep up with every frame kept. Shown the first
    // time, the window takes what its content asks for, as far as the screen has room.
    if (m_shownOnce) {
        fitOnScreen(this);
    } else {
        m_shownOnce = true;
        fitToContent(this);
        // A window beside the document's main one answers Return and Escape as a dialog does;
        // the main window has nothing to confirm, and Escape must not close a document.
        if (!m_shouldCloseDocument && !WindowKeys::of(this))
            WindowKeys::install(this);
    }
    keepApartFromItsKind(this);
    QWidget::showEvent(event);
}

void DocumentWindowController::closeEvent(QCloseEvent *event)
{
    // The window that closes its document, or its last one, asks it first: changes it holds
    // may be given up only by the user's own answer, and a kept document keeps its window.
    if (m_document && !m_document->isClosed() &&
        (m_shouldCloseDocument ||
         m_document->windowControllers() == QList<DocumentWindowController *>{this}) &&
        !m_document->canClose()) {
        event->ignore();
        return;
    }
    if (!m_frameAutosaveName.isEmpty())
        saveFrames(this, m_frameAutosaveName);
    Q_EMIT windowWillClose(this);
    QWidget::closeEvent(event);
}

WindowDocument *documentOfWindow(const QWidget *widget)
{
    if (!widget)
        return nullptr;
    const auto *window = dynamic_cast<const DocumentWindowController *>(widget->window());
    return window ? window->document() : nullptr;
}

QString readOnlyReason(const QWidget *widget)
{
    if (const WindowDocument *document = documentOfWindow(widget))
        return document->readOnlyReason();
    return LocalizedStrings::lookup(u"document.read_only.reason"_s);
}

} // namespace tarnwick
