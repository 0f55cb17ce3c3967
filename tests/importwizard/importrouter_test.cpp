#include "wizardfixture.h"

#include <importwizard/loadoldprogressviewcontroller.h>
#include <resources/localizedstrings.h>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace tarnwick::test {
namespace {

TEST(ImportRouter, AssignedImporterStartsBehindAProgressScreenWithTheOpeningText)
{
    const struct {
        const char *name;
        QString openingText;
    } routers[] = {
        {"former edition and ZRB", {}},
        {"Windows edition", LocalizedStrings::loadOldConvertWinStatusOpeningFile()},
    };
    for (const auto &router : routers) {
        SCOPED_TRACE(router.name);
        Wizard wizard;
        wizard.router =
            std::make_unique<TestRouter>(wizard.navigation.get(), u"Prefix"_s, router.openingText);
        auto importer = wizard.makeImporter();
        bool opened = false;
        importer->firstStep = [&opened](TestImporter &) { opened = true; };

        wizard.router->setImporter(importer);
        wizard.settle();

        EXPECT_EQ(importer->delegate(), wizard.router.get());
        EXPECT_TRUE(opened);
        ASSERT_EQ(wizard.navigation->controllers().size(), 2);
        auto *progress =
            qobject_cast<LoadOldProgressViewController *>(wizard.navigation->topController());
        ASSERT_TRUE(progress);
        EXPECT_EQ(progress->windowPrefix(), u"Prefix"_s);
        EXPECT_EQ(wizard.statusText(), router.openingText.isEmpty()
                                           ? LocalizedStrings::loadOldConvertStatusOpeningFile()
                                           : router.openingText);
        EXPECT_EQ(wizard.navigation->window()->windowTitle(),
                  u"Prefix \u2013 "_s + LocalizedStrings::loadOldProgressWindowTitle());
    }
}

TEST(ImportRouter, ClearingTheImporterStartsNothing)
{
    Wizard wizard;
    wizard.router->setImporter(nullptr);
    EXPECT_FALSE(wizard.navigation->isTransitioning());
    EXPECT_EQ(wizard.navigation->controllers().size(), 1);
}

TEST(ImportRouter, PushDuringATransitionOnlySaysItCannot)
{
    Wizard wizard;
    WarningLog log;

    wizard.router->show(std::make_unique<StandInScreen>(u"first"_s), Replacing::No);
    wizard.router->show(std::make_unique<StandInScreen>(u"second"_s), Replacing::No);
    wizard.settle();

    EXPECT_EQ(
        log.messages(),
        QStringList{u"Cannot display controller because it's on transition state right now"_s});
    QStringList shown;
    for (const QWidget *controller : wizard.navigation->controllers())
        shown.append(controller->objectName());
    EXPECT_EQ(shown, QStringList({u"files"_s, u"first"_s}));
    EXPECT_EQ(wizard.navigation->window()->windowTitle(), u"Prefix \u2013 first"_s);
}

TEST(ImportRouter, ReplacingShowsTheScreenInPlaceOfTheTopOne)
{
    Wizard wizard;
    bool shown = false;

    wizard.router->show(std::make_unique<StandInScreen>(u"other"_s), Replacing::Yes,
                        [&shown] { shown = true; });
    EXPECT_FALSE(shown);
    wizard.settle();

    EXPECT_TRUE(shown);
    ASSERT_EQ(wizard.navigation->controllers().size(), 1);
    EXPECT_EQ(wizard.navigation->topController()->objectName(), u"other"_s);
}

} // namespace
} // namespace tarnwick::test
