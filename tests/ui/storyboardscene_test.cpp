#include <ui/storyboardscene.h>

#include <QRegularExpression>
#include <QSet>
#include <QWidget>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace tarnwick {
namespace {

class StandInWindow : public QWidget {};
class StandInWindowSubclass : public StandInWindow {};

template<class T>
SceneReference<T> standIn(const SceneReference<QWidget> &scene)
{
    return {scene.storyboard, scene.identifier, scene.expectedClassName};
}

TEST(StoryboardScene, TableNamesEveryScene)
{
    const QList<SceneDescription> scenes = StoryboardScene::allScenes();
    EXPECT_EQ(scenes.size(), 41);
    QSet<QString> storyboards;
    QSet<std::pair<QString, QString>> keys;
    int plainWindows = 0;
    const QRegularExpression lowerSnake(u"^[a-z]+(_[a-z]+)*$"_s);
    for (const SceneDescription &scene : scenes) {
        storyboards.insert(scene.storyboard);
        keys.insert({scene.storyboard, scene.identifier});
        plainWindows += scene.expectedClassName == u"QWidget"_s ? 1 : 0;
        if (!scene.identifier.isEmpty() && scene.identifier != u"Payments"_s) {
            EXPECT_TRUE(lowerSnake.match(scene.identifier).hasMatch())
                << qPrintable(scene.identifier);
        }
    }
    EXPECT_EQ(keys.size(), 41);
    EXPECT_EQ(storyboards,
              (QSet<QString>{u"ClientSettings"_s, u"DebitAccount"_s, u"Import"_s,
                             u"LayoutPresets"_s, u"LoadOld"_s, u"MainPage"_s, u"MainPageHelpers"_s,
                             u"Payments"_s, u"VersionUpdate"_s, u"Welcome"_s}));
    EXPECT_EQ(plainWindows, 9);
    for (const SceneDescription &expected : {
             SceneDescription{u"MainPage"_s, u"Payments"_s, u"MainPageWindowController"_s},
             SceneDescription{u"Payments"_s, u"qr"_s, u"QRPaymentTypeViewCotroller"_s},
             SceneDescription{u"Payments"_s, u"readonly_details"_s,
                              u"ReadonlyPaymentDetailsViewController"_s},
             SceneDescription{u"DebitAccount"_s, QString(), u"DebitAccountWindowController"_s},
             SceneDescription{u"Welcome"_s, u"initial_checks"_s, u"QWidget"_s},
         }) {
        EXPECT_TRUE(scenes.contains(expected)) << qPrintable(expected.identifier);
    }
    EXPECT_EQ(StoryboardScene::Payments::readonlyDetails().identifier, u"readonly_details"_s);
    EXPECT_EQ(StoryboardScene::MainPage::payments().storyboard, u"MainPage"_s);
}

TEST(StoryboardScene, EachCallMakesANewControllerOfTheExpectedClassOrASubclass)
{
    const SceneReference<StandInWindow> scene{u"Testing"_s, u"stand_in"_s, u"StandInWindow"_s};
    StoryboardScene::registerFactory(scene,
                                     [] { return std::make_unique<StandInWindowSubclass>(); });
    const std::unique_ptr<StandInWindow> first = StoryboardScene::instantiateController(scene);
    const std::unique_ptr<StandInWindow> second = StoryboardScene::instantiateController(scene);
    ASSERT_TRUE(first && second);
    EXPECT_NE(first.get(), second.get());
    EXPECT_TRUE(dynamic_cast<StandInWindowSubclass *>(first.get()));

    const InitialSceneReference<StandInWindow> initial{u"Testing"_s, u"StandInWindow"_s};
    StoryboardScene::registerFactory(initial, [] { return std::make_unique<StandInWindow>(); });
    EXPECT_TRUE(StoryboardScene::instantiateInitialController(initial));

    StoryboardScene::registerFactory(StoryboardScene::Welcome::initialChecks(),
                                     [] { return std::make_unique<QWidget>(); });
    EXPECT_TRUE(
        StoryboardScene::instantiateWindowController(StoryboardScene::Welcome::initialChecks()));
    EXPECT_FALSE(StoryboardScene::scenesWithoutFactory().contains(
        SceneDescription{u"Welcome"_s, u"initial_checks"_s, u"QWidget"_s}));
    EXPECT_TRUE(StoryboardScene::scenesWithoutFactory().contains(
        SceneDescription{u"Welcome"_s, u"data_updates"_s, u"QWidget"_s}));
}

TEST(StoryboardSceneDeathTest, AControllerOfAnotherClassStopsTheProgram)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const auto &details = StoryboardScene::Payments::details();
    const SceneReference<StandInWindow> scene{details.storyboard, details.identifier,
                                              details.expectedClassName};
    EXPECT_DEATH(
        {
            StoryboardScene::registerFactory(scene, [] { return std::make_unique<QWidget>(); });
            StoryboardScene::instantiateController(scene);
        },
        "Controller 'details' is not of the expected class PaymentDetailsWindowController\\.");

    const auto &initial = StoryboardScene::DebitAccount::initialScene();
    const InitialSceneReference<StandInWindow> withoutController{initial.storyboard,
                                                                 initial.expectedClassName};
    EXPECT_DEATH(StoryboardScene::instantiateInitialController(withoutController),
                 "Controller is not of the expected class DebitAccountWindowController\\.");

    EXPECT_DEATH(StoryboardScene::instantiateWindowController(
                     SceneReference<QWidget>{u"Nowhere"_s, u"missing"_s, u"QWidget"_s}),
                 "Storyboard 'Nowhere' has no scene 'missing'\\.");
}

} // namespace
} // namespace tarnwick
