/*
 * Builds a list of named factories, one for each scene that has a factory and one for each window
 * made directly by its class. Nothing is constructed until a caller runs an entry's make, and the
 * caller owns the widget it gets. registerEveryScene() belongs before everyWindow(), because
 * scenes without a factory at that moment are skipped.
 */
#include "everywindow.h"

#include <app/appscenes.h>
#include <app/htmlviewcontroller.h>
#include <app/welcomewindow.h>
#include <importwizard/csv/csvimportwindowcontroller.h>
#include <importwizard/loadoldnavigationviewcontroller.h>
#include <importwizard/loadoldscenes.h>
#include <importwizard/loadoldwizard.h>
#include <platform/userdefaults.h>
#include <preferences/preferenceswindow.h>
#include <ui/helpwindow.h>
#include <ui/storyboardscene.h>
#include <updates/updatescoordinator.h>

using namespace Qt::StringLiterals;

namespace tarnwick::test {

namespace {

// An empty identifier asks for the storyboard's initial controller, any other for the scene of
// that name. Returns null when the object built is no widget; the entry stays in the list, so
// callers check the result.
std::unique_ptr<QWidget> makeScene(const SceneDescription &scene)
{
    std::unique_ptr<QObject> object =
        scene.identifier.isEmpty()
            ? std::unique_ptr<QObject>(StoryboardScene::instantiateInitialController(
                  InitialSceneReference<QObject>{scene.storyboard, u"QObject"_s}))
            : std::unique_ptr<QObject>(StoryboardScene::instantiateController(
                  SceneReference<QObject>{scene.storyboard, scene.identifier, u"QObject"_s}));
    if (auto *widget = qobject_cast<QWidget *>(object.get())) {
        // Ownership moves to the widget pointer; without the release both pointers would delete
        // the same object. An object that is no widget stays with the first pointer and is deleted
        // on return.
        object.release();
        return std::unique_ptr<QWidget>(widget);
    }
    return nullptr;
}

template<class T, class... Arguments>
std::unique_ptr<QWidget> makeWidget(Arguments &&...arguments)
{
    return std::unique_ptr<QWidget>(std::make_unique<T>(std::forward<Arguments>(arguments)...));
}

} // namespace

void registerEveryScene()
{
    registerAppScenes();
    registerUpdateScenes();
    registerLoadOldScenes();
}

QList<MadeWindow> everyWindow()
{
    QList<MadeWindow> made;
    const QList<SceneDescription> missing = StoryboardScene::scenesWithoutFactory();
    for (const SceneDescription &scene : StoryboardScene::allScenes()) {
        if (missing.contains(scene))
            continue;
        // The scene is captured by value, since make runs long after the loop variable is gone. An
        // initial scene has nothing after the slash in its name.
        made.append(
            {scene.storyboard + u'/' + scene.identifier, [scene] { return makeScene(scene); }});
    }
    made.append({u"preferences"_s,
                 [] { return makeWidget<PreferencesWindowController>(PreferencesServices{}); }});
    made.append({u"about"_s, [] { return makeWidget<AboutWindow>(); }});
    made.append({u"welcome"_s, [] {
                     return makeWidget<WelcomeWindow>(platform::UserDefaults::standard(),
                                                      WelcomeWindow::Services{});
                 }});
    made.append({u"help"_s, [] { return makeWidget<HelpWindow>(); }});
    made.append({u"CSV import"_s, [] { return makeWidget<CSVImportWindowController>(); }});
    made.append({u"import wizard"_s,
                 [] { return std::unique_ptr<QWidget>(makeImportWizard().release()); }});
    return made;
}

} // namespace tarnwick::test
