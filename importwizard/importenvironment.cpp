#include "importenvironment.h"

#include "loadoldreportviewcontroller.h"

#include <ui/navigationviewcontroller.h>

#include <QMessageBox>
#include <QMutex>
#include <QMutexLocker>

namespace tarnwick {

namespace {

class MessageBoxPresenter final : public AlertPresenter {
public:
    void runModal(const AlertDescription &alert, QWidget *window) override
    {
        std::unique_ptr<QMessageBox> box = makeAlert(alert, window);
        runModalAlert(*box);
    }
};

void closeWindowOf(NavigationViewController *navigation)
{
    if (navigation)
        navigation->window()->close();
}

QMutex s_mutex;

ImportEnvironment &installed()
{
    static ImportEnvironment environment{nullptr, std::make_shared<MessageBoxPresenter>(),
                                         closeWindowOf, ImportEnvironment::showReportScreen};
    return environment;
}

} // namespace

ImportEnvironment ImportEnvironment::shared()
{
    QMutexLocker locker(&s_mutex);
    return installed();
}

void ImportEnvironment::showReportScreen(NavigationViewController *navigation,
                                         const QList<ImportReport::Entry> &entries,
                                         std::function<void()> close)
{
    if (!navigation) {
        if (close)
            close();
        return;
    }
    auto screen = std::make_unique<LoadOldReportViewController>(entries, std::move(close));
    if (const auto *top = qobject_cast<LoadOldBaseViewController *>(navigation->topController()))
        screen->setWindowPrefix(top->windowPrefix());
    navigation->replaceTopController(std::move(screen),
                                     NavigationViewController::WindowResize::ToFit,
                                     NavigationViewController::Animation::Animated, {});
}

void ImportEnvironment::setShared(ImportEnvironment environment)
{
    QMutexLocker locker(&s_mutex);
    installed() = std::move(environment);
}

} // namespace tarnwick
