#include <app/appdelegate.h>
#include <app/version.h>
#include <platform/userdefaults.h>

#include <QTemporaryDir>
#include <QUrl>
#include <QUuid>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace tarnwick {
namespace {

class Delegate : public ::testing::Test {
protected:
    std::unique_ptr<AppDelegate> make(StartCoordinator::Steps steps = {})
    {
        AppDelegate::Services services;
        services.openDocument = [this](const QString &path) { opened.append(path); };
        services.hasOpenDocument = [this] { return documentOpen; };
        services.showWelcomeWindow = [this] { ++welcomeShown; };
        services.startPhoneServer = [this] { phoneServerRunning = true; };
        services.stopPhoneServer = [this] { phoneServerRunning = false; };
        services.endScanner = [this](qint64 processId) {
            ended.push_back(processId);
            return true;
        };
        if (!steps.initialize)
            steps.initialize = [this](auto done) { initializationDone = done; };
        return std::make_unique<AppDelegate>(defaults, services, steps);
    }

    QTemporaryDir folder;
    platform::UserDefaults defaults{folder.filePath(u"defaults.json"_s)};
    QStringList opened;
    bool documentOpen = false;
    int welcomeShown = 0;
    bool phoneServerRunning = false;
    std::vector<qint64> ended;
    std::function<void(InitializationData)> initializationDone;
};

TEST_F(Delegate, OnlyTheLastListHandedOverBeforeTheEndOpens)
{
    defaults.setValue(u"phonlinkEnabled"_s, false);
    auto delegate = make();
    delegate->willFinishLaunching();
    delegate->openFiles({u"/a.tarnwick"_s});
    delegate->openFiles({u"/b.tarnwick"_s, u"/c.tarnwick"_s});
    delegate->didFinishLaunching();
    EXPECT_TRUE(opened.isEmpty());
    initializationDone(InitializationData{});
    EXPECT_EQ(opened, (QStringList{u"/b.tarnwick"_s, u"/c.tarnwick"_s}));
    EXPECT_EQ(welcomeShown, 0);
    // Later hand-overs open at once.
    delegate->openFiles({u"/d.tarnwick"_s});
    EXPECT_EQ(opened.last(), u"/d.tarnwick"_s);
    EXPECT_EQ(defaults.value<QString>(u"version_info.last_version"_s), appVersion());
}

TEST_F(Delegate, WelcomePageOrLastDocument)
{
    defaults.setValue(u"phonlinkEnabled"_s, false);
    const QUrl last = QUrl::fromLocalFile(u"/data/Payments 2024.tarnwick"_s);
    struct Case {
        std::optional<bool> displayWelcome;
        bool documentOpen;
        int welcome;
        qsizetype opened;
    };
    for (const Case c : {Case{std::nullopt, false, 1, 0}, Case{true, false, 1, 0},
                         Case{false, false, 0, 1}, Case{false, true, 0, 0}}) {
        opened.clear();
        welcomeShown = 0;
        documentOpen = c.documentOpen;
        defaults.remove(u"display_welcome_page"_s);
        if (c.displayWelcome)
            defaults.setValue(u"display_welcome_page"_s, *c.displayWelcome);
        defaults.setValue(u"documents.last_opened_url"_s, last);
        auto delegate = make();
        delegate->willFinishLaunching();
        delegate->didFinishLaunching();
        initializationDone(InitializationData{});
        EXPECT_EQ(welcomeShown, c.welcome);
        EXPECT_EQ(opened.size(), c.opened);
    }
}

TEST_F(Delegate, PhonlinkIdentifierIsMadeOnceAndKept)
{
    const QString first = AppDelegate::phonlinkIdentifier(defaults);
    EXPECT_FALSE(QUuid::fromString(first).isNull());
    EXPECT_EQ(AppDelegate::phonlinkIdentifier(defaults), first);
    EXPECT_EQ(defaults.value<QString>(u"phonlink.identifier"_s), first);
}

TEST_F(Delegate, QuitStopsThePhoneServerAndEndsOnlyTheScannerItLaunched)
{
    defaults.setValue(u"QZ_scanner.bundle_path"_s, u"/opt/scanner"_s);
    StartCoordinator::Steps steps;
    steps.launchScanner = [](const QString &) -> std::optional<qint64> { return 31337; };
    auto delegate = make(steps);
    delegate->willFinishLaunching();
    delegate->didFinishLaunching();
    initializationDone(InitializationData{});
    ASSERT_TRUE(phoneServerRunning);

    delegate->willTerminate();
    delegate->willTerminate();
    EXPECT_FALSE(phoneServerRunning);
    EXPECT_EQ(ended, (std::vector<qint64>{31337}));
}

TEST_F(Delegate, QuitWithAStoredPathButNoLaunchEndsNothing)
{
    // A path left from an earlier run names no process of ours.
    defaults.setValue(u"QZ_old_scanner.bundle_path"_s, u"/"_s);
    auto delegate = make();
    delegate->willFinishLaunching();
    delegate->didFinishLaunching();
    initializationDone(InitializationData{});
    delegate->willTerminate();
    EXPECT_TRUE(ended.empty());
}

} // namespace
} // namespace tarnwick
