/*
 * Exercises the application's start and end, the installing of plugins and the link between
 * scripts and documents. The Delegate fixture replaces the services with recorders and holds back
 * the end of the initialization, so a test calls willFinishLaunching(), didFinishLaunching() and
 * then initializationDone() to move through the start step by step. The scripting tests run a real
 * script that writes what it sees to a file, which is then compared. Script providers are static
 * state and are reset after each of those tests.
 */
#include <app/appdelegate.h>
#include <app/document.h>
#include <app/documentscenes.h>
#include <masterdata/version.h>
#include <mainwindow/paymentinstructionswindowcontroller.h>
#include <platform/userdefaults.h>
#include <scripting/script.h>
#include <scripting/scriptingapplication.h>
#include <ui/documentwindow.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QUrl>
#include <QUuid>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace tarnwick {
namespace {

class Delegate : public ::testing::Test {
protected:
    // Builds a delegate whose services only write into the fixture's members. Unless a test brings
    // its own initialize step, the callback is stored instead of called, and the test decides when
    // the initialization ends. The lambdas hold a pointer to the fixture, so the delegate must not
    // outlive it.
    std::unique_ptr<AppDelegate> make(StartCoordinator::Steps steps = {})
    {
        AppDelegate::Services services;
        // Each open replaces the stored callback, so openEnded answers for the last path only.
        services.openDocument = [this](const QString &path, std::function<void(bool)> done) {
            opened.append(path);
            openEnded = std::move(done);
        };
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

    // Declared before the defaults, whose file lies in it. Every test thus starts with empty
    // settings and leaves the user's own alone.
    QTemporaryDir folder;
    platform::UserDefaults defaults{folder.filePath(u"defaults.json"_s)};
    QStringList opened;
    /// What the last open tells as it ends.
    std::function<void(bool opened)> openEnded;
    bool documentOpen = false;
    int welcomeShown = 0;
    bool phoneServerRunning = false;
    std::vector<qint64> ended;
    std::function<void(InitializationData)> initializationDone;
};

TEST_F(Delegate, OnlyTheLastListHandedOverBeforeTheEndOpens)
{
    // Keeps the phone server out of the test. It must be set explicitly, as the server starts when
    // the key is absent, which the quit test relies on.
    defaults.setValue(u"phonlinkEnabled"_s, false);
    auto delegate = make();
    delegate->willFinishLaunching();
    delegate->openFiles({u"/a.tarnwick"_s});
    delegate->openFiles({u"/b.tarnwick"_s, u"/c.tarnwick"_s});
    delegate->didFinishLaunching();
    // Files wait until the initialization has ended, even though launching has finished.
    EXPECT_TRUE(opened.isEmpty());
    initializationDone(InitializationData{});
    // The second list replaced the first, so "/a.tarnwick" is dropped, while both files of the
    // second list open in their order. Having files to open also keeps the welcome window away.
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
    // An unset preference counts as true and shows the welcome window. With false the last
    // document is opened instead, unless a document is open already, in which case neither
    // happens.
    for (const Case c : {Case{std::nullopt, false, 1, 0}, Case{true, false, 1, 0},
                         Case{false, false, 0, 1}, Case{false, true, 0, 0}}) {
        // All rows share the fixture, so the records of the row before must be cleared.
        opened.clear();
        welcomeShown = 0;
        documentOpen = c.documentOpen;
        // Removed first, so that the row without a value really finds the key absent.
        defaults.remove(u"display_welcome_page"_s);
        if (c.displayWelcome)
            defaults.setValue(u"display_welcome_page"_s, *c.displayWelcome);
        defaults.setValue(u"documents.last_opened_url"_s, last);
        auto delegate = make();
        delegate->willFinishLaunching();
        delegate->didFinishLaunching();
        initializationDone(InitializationData{});
        // In the third row the open is still under way, as openEnded is not called, so no welcome
        // window may have appeared yet.
        EXPECT_EQ(welcomeShown, c.welcome);
        EXPECT_EQ(opened.size(), c.opened);
    }
}

// A last document that is gone (moved, deleted) or refused is told in an alert by the open; the
// start then shows the welcome window, as it would without a last document, and keeps the record
// for a document that comes back. One that opens, or another opened meanwhile, shows no welcome.
TEST_F(Delegate, TheWelcomeWindowFollowsALastDocumentThatDoesNotOpen)
{
    defaults.setValue(u"phonlinkEnabled"_s, false);
    defaults.setValue(u"display_welcome_page"_s, false);
    const QUrl last = QUrl::fromLocalFile(u"/data/Moved away.tarnwick2"_s);
    const struct {
        bool opens;
        bool otherOpen;
        int welcome;
    } cases[] = {{false, false, 1}, {true, false, 0}, {false, true, 0}};
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << c.opens << c.otherOpen);
        opened.clear();
        openEnded = {};
        welcomeShown = 0;
        // No document may be open during the start, or the last one would not be tried at all.
        documentOpen = false;
        defaults.setValue(u"documents.last_opened_url"_s, last);
        auto delegate = make();
        delegate->willFinishLaunching();
        delegate->didFinishLaunching();
        initializationDone(InitializationData{});
        ASSERT_EQ(opened, QStringList{last.toLocalFile()});
        ASSERT_TRUE(openEnded);
        // Not before the open has ended, which may be after its alert was answered.
        EXPECT_EQ(welcomeShown, 0);
        // Set before the callback, because the delegate may ask for open documents as it runs. In
        // the third row the open fails but another document is there, so the welcome window stays
        // away.
        documentOpen = c.opens || c.otherOpen;
        openEnded(c.opens);
        EXPECT_EQ(welcomeShown, c.welcome);
        EXPECT_EQ(defaults.value<QUrl>(u"documents.last_opened_url"_s), last);
    }
}

TEST_F(Delegate, PhonlinkIdentifierIsMadeOnceAndKept)
{
    const QString first = AppDelegate::phonlinkIdentifier(defaults);
    // fromString() gives a null UUID for text that is not one, so this checks the format.
    EXPECT_FALSE(QUuid::fromString(first).isNull());
    EXPECT_EQ(AppDelegate::phonlinkIdentifier(defaults), first);
    EXPECT_EQ(defaults.value<QString>(u"phonlink.identifier"_s), first);
}

TEST_F(Delegate, QuitStopsThePhoneServerAndEndsOnlyTheScannerItLaunched)
{
    defaults.setValue(u"QZ_scanner.bundle_path"_s, u"/opt/scanner"_s);
    StartCoordinator::Steps steps;
    // Pretends that the scanner was launched as process 31337, the id that quitting must hand to
    // endScanner.
    steps.launchScanner = [](const QString &) -> std::optional<qint64> { return 31337; };
    auto delegate = make(steps);
    delegate->willFinishLaunching();
    delegate->didFinishLaunching();
    initializationDone(InitializationData{});
    ASSERT_TRUE(phoneServerRunning);

    delegate->willTerminate();
    // Quitting twice must not end the process twice: the list below holds the id once.
    delegate->willTerminate();
    EXPECT_FALSE(phoneServerRunning);
    EXPECT_EQ(ended, (std::vector<qint64>{31337}));
}

TEST_F(Delegate, QuitWithAStoredPathButNoLaunchEndsNothing)
{
    // A path left from an earlier run names no process of ours.
    defaults.setValue(u"QZ_old_scanner.bundle_path"_s, u"/"_s);
    // No launch step is given, so there is no process id to end, whatever path is stored.
    auto delegate = make();
    delegate->willFinishLaunching();
    delegate->didFinishLaunching();
    initializationDone(InitializationData{});
    delegate->willTerminate();
    EXPECT_TRUE(ended.empty());
}

// Creates the folders above the file, which a plugin bundle needs. A failed ASSERT leaves only
// this function, and the calling test goes on. The data is on disk on return, as the QFile closes
// when it is destroyed.
void writeFile(const QString &path, const QByteArray &data)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(data);
}

// A file that cannot be opened reads as empty, so a script that wrote nothing shows up as a failed
// comparison.
QByteArray readFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

TEST(PluginInstaller, InstallsAnOpenedBundleIntoTheUserPluginsAfterTheAlertAgreed)
{
    QTemporaryDir folder;
    const QString offered = folder.filePath(u"Download/Whatever.qzplugin"_s);
    writeFile(offered + u"/Info.plist"_s,
              "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict>"
              "<key>CFBundleIdentifier</key><string>brevandor.tarnwick2.plugin</string>"
              "<key>CFBundleName</key><string>Acme</string>"
              "<key>CFBundleVersion</key><string>1.0</string></dict></plist>\n");
    const auto plugins = Plugin::userPluginsFolder();
    ASSERT_TRUE(plugins.has_value());
    // The target is the user's plugin folder and not a temporary one, so a copy from an earlier
    // run must go first, and the new one is removed at the end.
    QDir(*plugins + u"/Acme.qzplugin"_s).removeRecursively();

    QList<AlertDescription> alerts;
    // The first alert is answered with 1, which declines, and the second with 0, which agrees. Any
    // further alert would be declined.
    QList<int> answers{1, 0};
    const auto install = AppDelegate::pluginInstaller([&] {
        return Plugin::AlertPresenter([&](const AlertDescription &alert) {
            alerts.append(alert);
            return answers.isEmpty() ? 1 : answers.takeFirst();
        });
    });

    install(offered);
    EXPECT_FALSE(Plugin::pluginInfo(*plugins + u"/Acme.qzplugin"_s).has_value());
    install(offered);
    // The installed bundle is named after CFBundleName, "Acme", and not after the opened folder
    // "Whatever.qzplugin".
    const auto installed = Plugin::pluginInfo(*plugins + u"/Acme.qzplugin"_s);
    ASSERT_TRUE(installed.has_value());
    EXPECT_EQ(installed->version(), u"1.0"_s);
    // One alert for each attempt: having declined once does not spare the user the question the
    // next time.
    EXPECT_EQ(alerts.size(), 2);
    QDir(*plugins + u"/Acme.qzplugin"_s).removeRecursively();
}

class ScriptingConnection : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(
            document.configurePersistentStore(folder.filePath(u"Konto.sqlite"_s)).has_value());
        // The script writes three fields: the number of open documents, the payment instructions
        // of the exporting document or "none", and the payments of the first open document or "-".
        writeFile(script.path(), "app.writeExportFile(app.documents.length + '|' + "
                                 "(document === null ? 'none' : document.payInstructions.length)"
                                 " + '|' + (app.documents.length ? "
                                 "app.documents[0].payments.length : '-'));");
        ScriptingApplication::setExportFileName(output);
    }

    // The functions given to connectScripting() capture the fixture, so they must be taken out
    // before it is destroyed. The export file name is reset for the same reason of being shared.
    void TearDown() override
    {
        ScriptingApplication::setDocumentsProvider({});
        Script::setDefaultEnvironment({});
        ScriptingApplication::setExportFileName(QString());
    }

    QTemporaryDir folder;
    Document document{DocumentServices{}};
    // Built before the script exists on disk. The file is written in SetUp(), and a test may
    // replace it before run().
    Script script{std::nullopt, folder.filePath(u"probe.js"_s)};
    QString output = folder.filePath(u"out.txt"_s);
};

TEST_F(ScriptingConnection, ScriptsSeeTheOpenDocumentsAndTheExportingOne)
{
    AppDelegate::connectScripting([this] { return QList<Document *>{&document}; },
                                  [this] { return &document; });
    ASSERT_TRUE(script.run().has_value());
    // One open document, with no payment instructions and no payments in the fresh store.
    EXPECT_EQ(readFile(output), "1|0|0");
}

TEST_F(ScriptingConnection, WithoutAnExportingOrOpenDocumentScriptsSeeNone)
{
    AppDelegate::connectScripting([this] { return QList<Document *>{&document}; },
                                  [] { return nullptr; });
    ASSERT_TRUE(script.run().has_value());
    // The document is still listed as open, only the exporting one is absent.
    EXPECT_EQ(readFile(output), "1|none|0");

    document.close();
    AppDelegate::connectScripting([this] { return QList<Document *>{&document}; },
                                  [this] { return &document; });
    ASSERT_TRUE(script.run().has_value());
    // Both functions still return the document, yet the script sees neither: a closed document is
    // left out, so the list is empty and the last field becomes "-".
    EXPECT_EQ(readFile(output), "0|none|-");
}

TEST_F(ScriptingConnection, DisplayCommandsBringUpTheDocumentsWindows)
{
    // The display command creates its window from the registered scenes, so this has to come
    // first.
    registerDocumentScenes();
    AppDelegate::connectScripting([this] { return QList<Document *>{&document}; },
                                  [this] { return &document; });
    // No orders window yet: no selection at all. The script reads what was there as it
    // started, so the window it opens changes nothing it sees.
    writeFile(script.path(), "var before = document.selectedPayInstructions;"
                             "document.displayPaymentInstructionsWindow();"
                             "document.displayPaymentInstructionsWindow();"
                             "app.writeExportFile((before === null) + '|' +"
                             " (document.selectedPayInstructions === null) + '|' +"
                             " (document.selectedPayments === null));");
    ASSERT_TRUE(script.run().has_value());
    EXPECT_EQ(readFile(output), "true|true|true");
    const QList<DocumentWindowController *> windows = document.windowControllers();
    // The script asks for the window twice, and the second call brings up the existing one instead
    // of adding another.
    ASSERT_EQ(windows.size(), 1);
    EXPECT_NE(dynamic_cast<PaymentInstructionsWindowController *>(windows.front()), nullptr);
    EXPECT_TRUE(windows.front()->isVisible());
}

} // namespace
} // namespace tarnwick
