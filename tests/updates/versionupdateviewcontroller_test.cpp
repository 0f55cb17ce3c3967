#include <support/platform/testserver.h>

#include <masterdata/appversionchecker.h>
#include <masterdata/urldownloader.h>
#include <platform/userdefaults.h>
#include <resources/localizedstrings.h>
#include <ui/storyboardscene.h>
#include <updates/updatescoordinator.h>
#include <updates/versionupdatecoordinator.h>
#include <updates/versionupdateviewcontroller.h>
#include <updates/versionupdatewindowcontroller.h>

#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBrowser>

#include <gtest/gtest.h>

#include <cstdlib>

using namespace Qt::StringLiterals;

namespace tarnwick {
namespace {

AppUpdateItem offered()
{
    AppUpdateItem item;
    item.versionString = u"2.4.0"_s;
    item.displayVersionString = u"2.4"_s;
    item.itemDescription = u"<p>New: <a href=\"https://tarnwick.ch/new\">lists</a></p>"_s;
    item.infoURL = QUrl(u"https://tarnwick.ch/download"_s);
    return item;
}

class VersionWindow : public ::testing::Test, public VersionUpdateViewControllerDelegate {
protected:
    VersionWindow()
    {
        controller.setDelegate(this);
        controller.setUrlOpener([this](const QUrl &address) {
            opened.append(address);
            return true;
        });
        controller.setInstalledVersion(u"2.3"_s, u"2.3.1"_s);
    }
    void versionUpdateDidFinish(VersionUpdateViewController &) override { ++finished; }

    QTemporaryDir folder;
    platform::UserDefaults defaults{folder.filePath(u"defaults.ini"_s)};
    VersionUpdateViewController controller{defaults};
    QList<QUrl> opened;
    int finished = 0;
};

TEST_F(VersionWindow, ShowsBothVersionsAndTellsEqualTextsApartByTheirBuilds)
{
    controller.setAppcastItem(offered());
    EXPECT_EQ(controller.detailsLabel()->text(),
              LocalizedStrings::updateAppDetails(u"2.4"_s, u"2.3"_s));
    EXPECT_EQ(controller.nextButton()->text(), LocalizedStrings::updateAppBtnInstall());
    EXPECT_TRUE(controller.skipButton()->isEnabled());

    controller.setInstalledVersion(u"2.4"_s, u"2.4.0-7"_s);
    EXPECT_EQ(controller.detailsLabel()->text(),
              LocalizedStrings::updateAppDetails(u"2.4 (2.4.0)"_s, u"2.4 (2.4.0-7)"_s));
    AppUpdateItem withoutVersion = offered();
    withoutVersion.versionString.clear();
    controller.setAppcastItem(withoutVersion);
    EXPECT_EQ(controller.detailsLabel()->text(),
              LocalizedStrings::updateAppDetails(u"2.4"_s, u"2.4 (2.4.0-7)"_s));

    AppUpdateItem critical = offered();
    critical.isCriticalUpdate = true;
    controller.setAppcastItem(critical);
    EXPECT_FALSE(controller.skipButton()->isEnabled());

    AppUpdateItem information = offered();
    information.isInformationOnlyUpdate = true;
    information.itemDescription = u" \n\t "_s;
    controller.setInstalledVersion(u"2.3"_s, QString());
    controller.setAppcastItem(information);
    EXPECT_EQ(controller.nextButton()->text(), LocalizedStrings::updateAppBtnLearnMore());
    EXPECT_EQ(controller.detailsLabel()->text(),
              LocalizedStrings::updateAppDetailsInfoUpd(u"2.4"_s, u"2.3"_s));
    // Blanks alone are no release notes.
    EXPECT_FALSE(controller.hasReleaseNotes());
    EXPECT_TRUE(controller.releaseNotesViewContainer()->isHidden());
    controller.nextButton()->click();
    EXPECT_EQ(opened, QList<QUrl>{information.infoURL});
    EXPECT_EQ(finished, 1);
}

TEST_F(VersionWindow, LinksInTheNotesOpenInTheBrowserAndNothingElseDoes)
{
    controller.setAppcastItem(offered());
    EXPECT_TRUE(controller.isLoadingFinished());
    EXPECT_TRUE(controller.releaseNotesView()->toPlainText().contains(u"lists"_s));
    controller.openLink(QUrl(u"https://tarnwick.ch/new"_s));
    controller.openLink(QUrl(u"mailto:someone@example.org"_s));
    controller.openLink(QUrl(u"file:///etc/passwd"_s));
    EXPECT_EQ(opened, QList<QUrl>{QUrl(u"https://tarnwick.ch/new"_s)});
    EXPECT_EQ(finished, 0);
}

TEST_F(VersionWindow, NotesOnAPageOfTheirOwnAreFetched)
{
    test::TestServer server;
    server.setResponse(u"/notes.html"_s, {200, "<h1>What is new</h1>", true, -1});
    controller.setReleaseNotesDownloader(std::make_shared<URLDownloader>());
    AppUpdateItem item = offered();
    item.itemDescription.clear();
    item.releaseNotesURL = server.address(u"/notes.html"_s);
    controller.setAppcastItem(item);
    EXPECT_FALSE(controller.isLoadingFinished());
    EXPECT_TRUE(controller.indicator()->isVisibleTo(&controller));
    ASSERT_TRUE(QTest::qWaitFor([this] { return controller.isLoadingFinished(); }, 10000));
    EXPECT_EQ(controller.releaseNotesView()->toPlainText(), u"What is new"_s);
    EXPECT_FALSE(controller.indicator()->isVisibleTo(&controller));
}

TEST_F(VersionWindow, NotesPastTheirCapOrMissingAreSaidToBeUnavailable)
{
    test::TestServer server;
    server.setResponse(
        u"/large.html"_s,
        {200, QByteArray(VersionUpdateViewController::maximumNotesSize + 1, 'x'), false, -1});
    server.setResponse(u"/gone.html"_s, {404, "not here", true, -1});
    controller.setReleaseNotesDownloader(std::make_shared<URLDownloader>());
    const QString unavailable = LocalizedStrings::lookup(u"update_app.release_notes_unavailable"_s);
    for (const QString &path : {u"/large.html"_s, u"/gone.html"_s}) {
        AppUpdateItem item = offered();
        item.releaseNotesURL = server.address(path);
        controller.setAppcastItem(item);
        // The indicator stops rather than turning for ever.
        ASSERT_TRUE(QTest::qWaitFor([this] { return controller.isLoadingFinished(); }, 10000))
            << path.toStdString();
        EXPECT_TRUE(controller.releaseNotesView()->toPlainText().startsWith(unavailable));
        EXPECT_FALSE(controller.indicator()->isVisibleTo(&controller));
    }
    EXPECT_TRUE(controller.releaseNotesView()->toPlainText().startsWith(unavailable));
}

TEST_F(VersionWindow, EveryChoiceTellsTheDelegateOnce)
{
    controller.setAppcastItem(offered());
    controller.skipButton()->click();
    EXPECT_EQ(AppVersionChecker::skippedVersion(defaults), u"2.4.0"_s);
    EXPECT_EQ(finished, 1);
    // Closing after a choice says nothing more.
    EXPECT_TRUE(controller.windowShouldClose());
    EXPECT_EQ(finished, 1);

    VersionUpdateViewController later(defaults);
    later.setDelegate(this);
    later.setAppcastItem(offered());
    // Closing without a choice counts as later.
    EXPECT_TRUE(later.windowShouldClose());
    EXPECT_EQ(finished, 2);
    EXPECT_EQ(AppVersionChecker::skippedVersion(defaults), u"2.4.0"_s);

    // Installing opens the download page and lets the start go on; nothing is run.
    VersionUpdateViewController install(defaults);
    install.setDelegate(this);
    install.setUrlOpener([this](const QUrl &address) {
        opened.append(address);
        return true;
    });
    install.setAppcastItem(offered());
    install.nextButton()->click();
    EXPECT_EQ(opened, QList<QUrl>{offered().infoURL});
    EXPECT_EQ(finished, 3);
}

TEST(VersionUpdateCoordinator, ShowsTheWindowOnlyForAnOfferedVersionAndGoesOnAfterTheChoice)
{
    registerUpdateScenes();
    VersionUpdateCoordinator coordinator;
    int done = 0;
    EXPECT_FALSE(coordinator.start(std::nullopt, [&done] { ++done; }));
    EXPECT_EQ(coordinator.updateDataController(), nullptr);

    QList<QUrl> opened;
    coordinator.setPrepare([&opened](VersionUpdateViewController &content) {
        content.setUrlOpener([&opened](const QUrl &address) {
            opened.append(address);
            return true;
        });
    });
    ASSERT_TRUE(coordinator.start(offered(), [&done] { ++done; }));
    QPointer<VersionUpdateWindowController> window = coordinator.updateDataController();
    ASSERT_TRUE(window);
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(window->windowModality(), Qt::ApplicationModal);
    EXPECT_EQ(window->windowTitle(), LocalizedStrings::updateAppWindowTitle());
    EXPECT_EQ(done, 0);
    // Closing the window counts as later.
    window->close();
    EXPECT_EQ(done, 1);
    EXPECT_EQ(coordinator.updateDataController(), nullptr);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(window);
    EXPECT_TRUE(opened.isEmpty());
}

TEST(VersionUpdateCoordinatorDeathTest, TheProgramQuittingClosesTheWindowAndStartsNothingMore)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    registerUpdateScenes();
    VersionUpdateCoordinator coordinator;
    int done = 0;
    ASSERT_TRUE(coordinator.start(offered(), [&done] { ++done; }));
    QPointer<VersionUpdateWindowController> window = coordinator.updateDataController();
    // Quitting ends the event loops of the process, so it runs in a process of its own.
    EXPECT_EXIT(
        {
            QEvent quit(QEvent::Quit);
            QCoreApplication::sendEvent(QCoreApplication::instance(), &quit);
            std::_Exit(!window->isVisible() && done == 0 ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
    EXPECT_TRUE(window->isVisible());
}

} // namespace
} // namespace tarnwick
