#include "appscenes.h"

#include "documentscenes.h"
#include "initializationviewcontroller.h"

#include <masterdata/externaldatahelper.h>
#include <platform/userdefaults.h>
#include <resources/localizedstrings.h>
#include <ui/storyboardscene.h>

#include <QLabel>
#include <QProgressBar>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace tarnwick {

namespace {

// A small window with a line of text and a busy indicator.
std::unique_ptr<QObject> busyWindow(const QString &title)
{
    auto window = std::make_unique<QWidget>();
    window->setWindowTitle(title);
    auto *layout = new QVBoxLayout(window.get());
    auto *label = new QLabel(title, window.get());
    label->setAlignment(Qt::AlignCenter);
    layout->addWidget(label);
    auto *indicator = new QProgressBar(window.get());
    indicator->setRange(0, 0);
    layout->addWidget(indicator);
    window->resize(360, 100);
    return window;
}

} // namespace

void registerAppScenes()
{
    StoryboardScene::registerFactory(StoryboardScene::Welcome::initialChecks(), [] {
        return std::unique_ptr<QObject>(std::make_unique<InitializationViewController>(
            ExternalDataHelper::shared(), platform::UserDefaults::standard()));
    });
    // The master-data updates at start run from the preferences for now; this window stands in.
    StoryboardScene::registerFactory(StoryboardScene::Welcome::dataUpdates(), [] {
        return busyWindow(LocalizedStrings::lookup(u"welcome.updates.title"_s));
    });
    StoryboardScene::registerFactory(StoryboardScene::MainPageHelpers::migration(), [] {
        return busyWindow(LocalizedStrings::lookup(u"general.app_name"_s));
    });
    registerDocumentScenes();
}

} // namespace tarnwick
