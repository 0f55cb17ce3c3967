#include "openingwindow.h"

#include <resources/localizedstrings.h>

#include <QCoreApplication>
#include <QEventLoop>
#include <QPointer>
#include <QProgressDialog>

using namespace Qt::StringLiterals;

namespace tarnwick {

std::function<void()> showOpeningWindow(const QString &name, std::function<void()> cancel)
{
    // How far the checks of the file have come is not known: the bar only moves.
    auto *window = new QProgressDialog(LocalizedStrings::format(u"documents.opening"_s, {name}),
                                       LocalizedStrings::lookup(u"general.button.cancel"_s), 0, 0);
    window->setAttribute(Qt::WA_DeleteOnClose);
    // The document's open waits for this window alone.
    window->setWindowModality(Qt::ApplicationModal);
    window->setMinimumDuration(0);
    window->setAutoReset(false);
    window->setAutoClose(false);
    QObject::connect(window, &QProgressDialog::canceled, window, [window, cancel] {
        window->setCancelButton(nullptr);
        if (cancel)
            cancel();
    });
    window->show();
    const QPointer<QProgressDialog> shown(window);
    return [shown] {
        if (!shown)
            return;
        shown->close();
        // Gone from the screen before the document's windows are made, which takes the main
        // thread a while for a large one.
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    };
}

} // namespace tarnwick
