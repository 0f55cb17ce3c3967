#pragma once

#include "windowdocument.h"

#include <QPointer>
#include <QString>
#include <QWidget>

class QMenuBar;
class QScrollArea;
class QVBoxLayout;

namespace tarnwick {

/// The title of a document's window: its prefix, an en dash, and the document's name without its
/// last extension.
QString documentWindowTitle(const QString &prefix, const QString &documentPath);
/// The title of a window of \a document, which says so when the document is open read-only.
QString documentWindowTitle(const QString &prefix, const WindowDocument &document);

/// The base of a document's windows: titled after the document, and gone with it. A window shows
/// one content view controller below its menu bar; the document it belongs to is set when the
/// document takes the window (`WindowDocument::addWindowController`).
class DocumentWindowController : public QWidget {
    Q_OBJECT

public:
    explicit DocumentWindowController(QString titlePrefix, QWidget *parent = nullptr);
    DocumentWindowController(WindowDocument &document, QString titlePrefix,
                             QWidget *parent = nullptr);

    WindowDocument *document() const;
    /// Titles the window after \a document and closes it when the document closes.
    void setDocument(WindowDocument *document);
    QString titlePrefix() const { return m_titlePrefix; }

    /// Who scrolls a content taller than the screen: the window scrolls all of it, or the
    /// content scrolls what it chooses and keeps the rest, such as its buttons, in sight.
    enum class ContentScrolling { byWindow, byContent };

    QWidget *contentViewController() const { return m_content; }
    /// Shows \a content in the window, which owns it from now on; the former content goes.
    void setContentViewController(QWidget *content,
                                  ContentScrolling scrolling = ContentScrolling::byWindow);
    void setMenuBar(QMenuBar *menuBar);

    /// Whether closing this window closes its document too (the main window does).
    bool shouldCloseDocument() const { return m_shouldCloseDocument; }
    void setShouldCloseDocument(bool closes) { m_shouldCloseDocument = closes; }

    /// Shows the window and brings it to the front.
    void showWindow();

    /// Keeps the window's frame between runs under the setting \a name: the frame kept last is
    /// taken at once, and the window's frame is kept again when it closes.
    void setFrameAutosaveName(const QString &name);
    QString frameAutosaveName() const { return m_frameAutosaveName; }

Q_SIGNALS:
    /// The window is closing, by the user or by the program.
    void windowWillClose(tarnwick::DocumentWindowController *window);

protected:
    /// The document's `readOnlyReason()` says something else now: what shows it says it anew.
    virtual void documentReadOnlyReasonChanged() {}

    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    QPointer<WindowDocument> m_document;
    QString m_titlePrefix;
    /// The title the window took from its document, while it keeps it.
    QString m_documentTitle;
    QString m_frameAutosaveName;
    QVBoxLayout *m_layout = nullptr;
    QScrollArea *m_scrollArea = nullptr;
    QPointer<QWidget> m_content;
    bool m_shouldCloseDocument = false;
    bool m_shownOnce = false;
};

/// The document of the window that \a widget is in, or none for a window of no document.
WindowDocument *documentOfWindow(const QWidget *widget);
/// Why the document of the window that \a widget is in is open read-only
/// (`WindowDocument::readOnlyReason()`); that another program has it open for changes where the
/// window has no document.
QString readOnlyReason(const QWidget *widget);

} // namespace tarnwick
