#include "openingwindow.h"

#include <resources/localizedstrings.h>

#include <QCloseEvent>
#include <QCoreApplication>
#include <QEventLoop>
#include <QPointer>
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
