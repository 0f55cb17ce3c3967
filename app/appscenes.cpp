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

// A small window with a title, a line of text under it and a busy indicator.
std::unique_ptr<QObject> busyWindow(const QString &title, const QString &description = QString())
{
    auto window = std::make_unique<QWidget>();
    window->setWindowTitle(title);
    auto *layout = new QVBoxLayout(window.get());
    auto *label = new QLabel(title, window.get());
    label->setObjectName(u"busyTitle"_s);
    label->setAlignment(Qt::AlignCenter);
    QFont bold = label->font();
    bold.setBold(true);
    label->setFont(bold);
    layout->addWidget(label);
    if (!description.isEmpty()) {
        auto *text = new QLabel(description, window.get());
        text->setObjectName(u"busyDescription"_s);
        text->setAlignment(Qt::AlignCenter);
        text->setWordWrap(true);
        layout->addWidget(text);
    }
    auto *indicator = new QProgressBar(window.get());
    indicator->setRange(0, 0);
    layout->addWidget(indicator);
    window->resize(360, description.isEmpty() ? 100 : 140);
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
        return busyWindow(LocalizedStrings::lookup(u"migration.title"_s),
                          LocalizedStrings::lookup(u"migration.description"_s));
    });
    registerDocumentScenes();
}

} // namespace tarnwick
