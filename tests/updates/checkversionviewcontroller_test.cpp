#include <support/platform/testserver.h>

#include <masterdata/appversionchecker.h>
#include <masterdata/urldownloader.h>
#include <masterdata/version.h>
#include <platform/userdefaults.h>
#include <resources/localizedstrings.h>
#include <updates/checkversionviewcontroller.h>
#include <updates/updatescoordinator.h>
#include <updates/versionupdatewindowcontroller.h>

#include <QLabel>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace tarnwick {
namespace {

QByteArray feedOffering(const char *version)
{
    return QByteArray(R"(<rss version="2.0"><channel><item><version>)") + version +
           R"(</version><link>https://tarnwick.ch/download</link></item></channel></rss>)";
}

class CheckWindow : public ::testing::Test {
protected:
    void SetUp() override
    {
        registerUpdateScenes();
        defaults.setValue(AppVersionChecker::appcastAddressKey(),
                          server.address(u"/appcast.xml"_s).toString());
        window = std::make_unique<CheckVersionViewController>(defaults,
                                                              std::make_shared<URLDownloader>());
        window->appChecker().setInstalledVersion(u"2.3"_s);
    }

    QTemporaryDir folder;
    test::TestServer server;
    platform::UserDefaults defaults{folder.filePath(u"defaults.ini"_s)};
    std::unique_ptr<CheckVersionViewController> window;
};

TEST_F(CheckWindow, SaysSoWhenNoNewerVersionIsOffered)
{
    server.setResponse(u"/appcast.xml"_s, {200, feedOffering("2.2.9"), true, -1});
    window->show();
    EXPECT_EQ(window->titleField()->text(), LocalizedStrings::updateAppCheckVersionLoadingTitle());
    EXPECT_EQ(window->button()->text(), LocalizedStrings::generalButtonCancel());
    EXPECT_FALSE(window->detailsField()->isVisibleTo(window.get()));
    ASSERT_TRUE(QTest::qWaitFor(
        [this] {
            return window->titleField()->text() ==
                   LocalizedStrings::updateAppCheckVersionNoUpdatesTitle();
        },
        10000));
    EXPECT_EQ(window->detailsField()->text(),
              LocalizedStrings::updateAppCheckVersionNoUpdatesDescription(appVersion()));
    EXPECT_TRUE(window->detailsField()->isVisibleTo(window.get()));
    EXPECT_FALSE(window->progressBar()->isVisibleTo(window.get()));
    EXPECT_EQ(window->button()->text(), LocalizedStrings::generalButtonOk());
    window->button()->click();
    EXPECT_TRUE(window->isClosed());
    EXPECT_FALSE(window->isVisible());
}

TEST_F(CheckWindow, AnAnswerAfterCancellingChangesNothing)
{
    // The feed never finishes arriving.
    server.setResponse(u"/appcast.xml"_s, {200, feedOffering("9.0"), true, 10});
    window->show();
    window->button()->click();
    EXPECT_TRUE(window->isClosed());
    window->appChecker().didFindValidUpdate(AppUpdateItem{u"9.0"_s, {}, {}, {}, {}, false, false});
    window->appChecker().didNotFindUpdate();
    EXPECT_EQ(window->controller(), nullptr);
    EXPECT_EQ(window->titleField()->text(), LocalizedStrings::updateAppCheckVersionLoadingTitle());
}

TEST_F(CheckWindow, AFailedCheckIsShownAndClosesTheWindow)
{
    server.setResponse(u"/appcast.xml"_s, {200, "<html>no feed</html>", true, -1});
    window->show();
    ASSERT_TRUE(QTest::qWaitFor([this] { return window->failureAlert() != nullptr; }, 10000));
    EXPECT_EQ(window->failureAlert()->text(), LocalizedStrings::updateAppCheckFailure());
    EXPECT_TRUE(
        window->failureAlert()->informativeText().contains(AppVersionChecker::errorDomain()));
    window->failureAlert()->done(0);
    EXPECT_TRUE(window->isClosed());
    EXPECT_FALSE(window->isVisible());
}

TEST_F(CheckWindow, AnOfferedVersionOpensTheVersionUpdateWindow)
{
    server.setResponse(u"/appcast.xml"_s, {200, feedOffering("2.4.0"), true, -1});
    QList<QUrl> opened;
    window->setPrepareUpdateWindow([&opened](VersionUpdateViewController &content) {
        content.setUrlOpener([&opened](const QUrl &address) {
            opened.append(address);
            return true;
        });
    });
    window->show();
    ASSERT_TRUE(QTest::qWaitFor([this] { return window->controller() != nullptr; }, 10000));
    EXPECT_FALSE(window->isVisible());
    QPointer<VersionUpdateWindowController> update = window->controller();
    EXPECT_TRUE(update->isVisible());
    EXPECT_EQ(update->contentViewController()->appcastItem()->versionString, u"2.4.0"_s);
    update->contentViewController()->nextButton()->click();
    EXPECT_EQ(opened, QList<QUrl>{QUrl(u"https://tarnwick.ch/download"_s)});
    EXPECT_EQ(window->controller(), nullptr);
    EXPECT_TRUE(window->isClosed());
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(update);
}

} // namespace
} // namespace tarnwick
