#include "openingwindow.h"

#include <resources/localizedstrings.h>

#include <QCloseEvent>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QPointer>
#include <QProgressBar>
#include <QProgressDialog>

using namespace Qt::StringLiterals;

namespace tarnwick {

namespace {

/// A progress window that only its Cancel button and Escape call off: QProgressDialog takes any
/// close for a Cancel, the program's own when the open has ended included.
class OpeningWindow final : public QProgressDialog {
public:
    using QProgressDialog::QProgressDialog;

protected:
    void reject() override
    {
        // Escape reaches the dialog's own reject where its shortcut does not fire (the window
        // not active yet): it is the Cancel all the same, and the window stays until the open
        // has ended.
        Q_EMIT canceled();
    }

    void closeEvent(QCloseEvent *event) override
    {
        // The window manager's close is no answer: the window stays for as long as the open
        // lasts, and the other windows wait for it.
        if (event->spontaneous()) {
            event->ignore();
            return;
        }
        QDialog::closeEvent(event);
    }
};

/// Lets the moving bar be drawn a few times a second rather than at the style's frame rate:
/// while a long list is read between the turns of the event loop on a busy machine, every frame
/// drawn (and the window system's answer it waits for) is time the list does not get.
class CalmBar final : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() != QEvent::StyleAnimationUpdate)
            return QObject::eventFilter(watched, event);
        if (m_drawn.isValid() && m_drawn.elapsed() < 200) {
            // Taken, so that the animation goes on, but not drawn.
            event->accept();
            return true;
        }
        m_drawn.start();
        return false;
    }

private:
    QElapsedTimer m_drawn;
};

} // namespace

std::function<void()> showOpeningWindow(const QString &name, std::function<void()> cancel)
{
    // How far the checks of the file have come is not known: the bar only moves.
    auto *window = new OpeningWindow(LocalizedStrings::format(u"documents.opening"_s, {name}),
                                     LocalizedStrings::lookup(u"general.button.cancel"_s), 0, 0);
    window->setAttribute(Qt::WA_DeleteOnClose);
    // Nor does it offer a close button that would do nothing.
    window->setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    // The document's open waits for this window alone.
    window->setWindowModality(Qt::ApplicationModal);
    window->setMinimumDuration(0);
    window->setAutoReset(false);
    window->setAutoClose(false);
    if (auto *bar = window->findChild<QProgressBar *>())
        bar->installEventFilter(new CalmBar(window));
    const QMetaObject::Connection cancelling =
        QObject::connect(window, &QProgressDialog::canceled, window, [window, cancel] {
            window->setCancelButton(nullptr);
            if (cancel)
                cancel();
        });
    window->show();
    const QPointer<QProgressDialog> shown(window);
    return [shown, cancelling] {
        // From here on the open has ended, whatever the window still does.
        QObject::disconnect(cancelling);
        if (!shown)
            return;
        shown->close();
        // Gone from the screen before the document's windows are made, which takes the main
        // thread a while for a large one.
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    };
}

} // namespace tarnwick
