/*
 * Runs the program's start screen against downloaders that answer, stay silent or come too late,
 * and checks what it hands to its completion. The screen makes its checks with the server, fills
 * the master data store from the shipped copies and then reports once whether updates are pending.
 * The tests cover the time limit on the checks, the button that skips them and a store that will
 * not open. Loading goes on in the thread pool, so they wait by running the event loop, and clear
 * the global view context and drain the pool before the helper goes.
 */
#include <support/masterdata/fakes.h>

#include <app/initializationviewcontroller.h>
#include <masterdata/externaldatahelper.h>
#include <masterdata/masterdataproviders.h>
#include <platform/timer.h>
#include <platform/userdefaults.h>
#include <rules/masterdatacontext.h>

#include <QApplication>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTimer>
#include <QTest>
#include <QThreadPool>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace tarnwick {
namespace {

class Initialization : public ::testing::Test {
protected:
    void SetUp() override
    {
        downloader = std::make_shared<test::FakeDownloader>(true);
        helper = std::make_unique<ExternalDataHelper>(
            downloader, masterDataBaseAddress(),
            ExternalDataHelper::storeOpener(folder.filePath(u"store"_s)),
            &MasterDataProviders::make);
    }
    // The view context is global and would outlast the helper, so it is cleared first. The pool is
    // waited for in steps of 10 ms with events served in between, because a plain wait would block
    // work that needs this thread. The last round delivers what the final task posted while the
    // helper still exists.
    void TearDown() override
    {
        setMasterDataViewContext(nullptr);
        while (!QThreadPool::globalInstance()->waitForDone(10))
            QCoreApplication::processEvents();
        QCoreApplication::processEvents();
    }

    // Makes a new screen for each call but keeps the fixture's helper and defaults, so a second
    // call starts from the store the first one filled.
    std::optional<InitializationData> run()
    {
        InitializationViewController screen(*helper, defaults);
        std::optional<InitializationData> found;
        int calls = 0;
        screen.run([&](InitializationData data) {
            ++calls;
            found = std::move(data);
        });
        EXPECT_TRUE(QTest::qWaitFor([&] { return calls > 0; }, 60000));
        // One more round of events gives a mistaken second completion the chance to arrive before
        // the calls are counted.
        QCoreApplication::processEvents();
        EXPECT_EQ(calls, 1);
        return found;
    }

    // A set counts as loaded once it has a server date; one set without a date makes the answer
    // false.
    bool everySetLoaded() const
    {
        for (const ExternalData kind : allExternalData)
            if (!helper->entity(kind).lastUpdateServerDate())
                return false;
        return true;
    }

    // Members are destroyed from the last to the first: the helper goes before the folder that
    // holds its store.
    QTemporaryDir folder;
    platform::UserDefaults defaults{folder.filePath(u"defaults.json"_s)};
    std::shared_ptr<test::FakeDownloader> downloader;
    std::unique_ptr<ExternalDataHelper> helper;
};

TEST_F(Initialization, WithoutTheServerListTheShippedSetsAreLoadedAndNoUpdateRuns)
{
    const auto data = run();
    ASSERT_TRUE(data);
    EXPECT_FALSE(data->updates);
    EXPECT_FALSE(data->appUpdateItem);
    EXPECT_TRUE(everySetLoaded());
    EXPECT_NE(masterDataViewContext(), nullptr);
}

TEST_F(Initialization, PendingSetsStillGetTheShippedCopiesFirst)
{
    // A list that names every set with a day after the shipped copies: all are pending.
    QFile shipped(u":/CachedExternalData/files.json"_s);
    ASSERT_TRUE(shipped.open(QIODevice::ReadOnly));
    QString list = QString::fromUtf8(shipped.readAll());
    list.replace(QRegularExpression(u"\\d{4}-\\d{2}-\\d{2}"_s), u"2099-01-01"_s);
    downloader->contents[u"files.json"_s] = list.toUtf8();

    const auto data = run();
    ASSERT_TRUE(data);
    // Updates are reported as pending although every set is loaded already: the shipped copies do
    // not stand in for the newer ones.
    EXPECT_TRUE(data->updates);
    EXPECT_TRUE(everySetLoaded());
}

TEST_F(Initialization, ACurrentListAfterTheFirstFillOpensNoUpdateWindow)
{
    // The first run fills the store, so that the shipped list, given as the server's below, has
    // nothing newer than what is loaded.
    ASSERT_TRUE(run());
    QFile shipped(u":/CachedExternalData/files.json"_s);
    ASSERT_TRUE(shipped.open(QIODevice::ReadOnly));
    downloader->contents[u"files.json"_s] = shipped.readAll();
    const auto data = run();
    ASSERT_TRUE(data);
    EXPECT_FALSE(data->updates);

    // List and store stay as they were. The switched-off download alone makes the result ask for
    // updates.
    defaults.setValue(u"preferences.download.bank_holidays"_s, false);
    const auto switchedOff = run();
    ASSERT_TRUE(switchedOff);
    EXPECT_TRUE(switchedOff->updates);
}

/// A server that never answers: each download waits until it is cancelled.
class SilentDownloader final : public Downloader {
public:
    using Downloader::download;
    bool isRemote() const override { return true; }
    // Keeps the completion and returns at once; only cancelAll() calls it.
    void download(const QUrl &, std::int64_t, Progress, Completion completion) override
    {
        m_waiting.push_back(std::move(completion));
    }
    void cancelAll() override
    {
        // The list is moved out before any completion runs: one that starts a new download then
        // adds to the emptied member and not to the vector being walked.
        auto waiting = std::move(m_waiting);
        m_waiting.clear();
        for (const Completion &completion : waiting)
            completion(platform::Unexpected(platform::Error{u"Cancelled"_s, 5, {}}));
    }
    std::size_t waiting() const { return m_waiting.size(); }

private:
    std::vector<Completion> m_waiting;
};

TEST(InitializationLimits, ASilentServerHoldsUpTheStartForItsTimeAndNoLonger)
{
    // The start can hang at either of two requests, and each has to be cut short by the same
    // limit.
    for (const bool versionCheckSilent : {true, false}) {
        SCOPED_TRACE(versionCheckSilent ? "version check" : "list of files");
        platform::ManualTime time;
        QTemporaryDir folder;
        platform::UserDefaults defaults(folder.filePath(u"defaults.json"_s));
        auto silent = std::make_shared<SilentDownloader>();
        ExternalDataHelper helper(silent, masterDataBaseAddress(),
                                  ExternalDataHelper::storeOpener(folder.filePath(u"store"_s)),
                                  &MasterDataProviders::make);
        InitializationViewController screen(helper, defaults);
        // This check takes its callback and drops it, so its answer can't come.
        if (versionCheckSilent)
            screen.setVersionCheck([](const auto &) {});
        std::optional<InitializationData> found;
        screen.run([&](InitializationData data) { found = std::move(data); });
        if (!versionCheckSilent) {
            // Time may move only once the list has been asked for, or the limit would be tried on
            // an earlier step.
            ASSERT_TRUE(QTest::qWaitFor([&] { return silent->waiting() == 1; }));
        }

        // With the default of 20 seconds this stops at 19,999 ms, where the start must still wait;
        // the one millisecond added below reaches the limit.
        time.advance(InitializationViewController::defaultChecksTimeout -
                     std::chrono::milliseconds(1));
        QCoreApplication::processEvents();
        EXPECT_FALSE(found);
        time.advance(std::chrono::milliseconds(1));
        ASSERT_TRUE(QTest::qWaitFor([&] { return found.has_value(); }, 60000));
        EXPECT_FALSE(found->updates);
        EXPECT_TRUE(screen.stateLabel()->text().contains(u"20"_s))
            << screen.stateLabel()->text().toStdString();
        for (const ExternalData kind : allExternalData)
            EXPECT_TRUE(helper.entity(kind).lastUpdateServerDate());
        // A download still waiting at the limit has been cancelled, not left behind.
        EXPECT_EQ(silent->waiting(), 0u);
        // This test has no fixture, so it does the same clearing itself in each round, before its
        // own helper and folder go.
        setMasterDataViewContext(nullptr);
        while (!QThreadPool::globalInstance()->waitForDone(10))
            QCoreApplication::processEvents();
    }
}

TEST_F(Initialization, TheUserMayGoOnWithoutTheServerAtAnyTimeAndALateAnswerIsDropped)
{
    InitializationViewController screen(*helper, defaults);
    std::function<void(std::optional<AppcastItem>)> answer;
    screen.setVersionCheck([&answer](auto given) { answer = std::move(given); });
    int calls = 0;
    std::optional<InitializationData> found;
    screen.run([&](InitializationData data) {
        ++calls;
        found = std::move(data);
    });
    // No events have run since run() was called, so the version check is started within that call.
    ASSERT_TRUE(answer);
    EXPECT_TRUE(screen.continueButton()->isEnabled());
    QTest::mouseClick(screen.continueButton(), Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return calls > 0; }, 60000));
    EXPECT_TRUE(everySetLoaded());

    // The answer comes after the start has finished: it must neither complete a second time nor
    // put an update into the data already given.
    answer(AppcastItem{u"9.9"_s});
    QCoreApplication::processEvents();
    EXPECT_EQ(calls, 1);
    EXPECT_FALSE(found->appUpdateItem);
    EXPECT_FALSE(screen.continueButton()->isEnabled());
}

TEST(InitializationLimits, TheStartsTimeMayBeSetInWholeSeconds)
{
    QTemporaryDir folder;
    platform::UserDefaults defaults(folder.filePath(u"defaults.json"_s));
    EXPECT_EQ(InitializationViewController::checksTimeout(defaults), std::chrono::seconds(20));
    defaults.setValue(u"masterdata.start_timeout"_s, 3);
    EXPECT_EQ(InitializationViewController::checksTimeout(defaults), std::chrono::seconds(3));
    // Zero counts as no setting and gives the default of 20 seconds, not a start without any wait.
    defaults.setValue(u"masterdata.start_timeout"_s, 0);
    EXPECT_EQ(InitializationViewController::checksTimeout(defaults), std::chrono::seconds(20));
}

TEST(InitializationStore, AMasterDataStoreThatWillNotOpenIsShownAndEndsTheProgram)
{
    QTemporaryDir folder;
    platform::UserDefaults defaults(folder.filePath(u"defaults.json"_s));
    ExternalDataHelper helper(
        std::make_shared<test::FakeDownloader>(true), masterDataBaseAddress(),
        [] {
            return platform::Result<std::shared_ptr<ExternalDataStore>>(
                platform::Unexpected(platform::Error{u"Store"_s, 14, {}}));
        },
        &MasterDataProviders::make);
    std::vector<int> statuses;
    // Notes the status in place of ending the test program. The function is set for the whole
    // class and refers to a local vector, so it is taken back below before an ASSERT can leave the
    // test.
    UpdatesBaseViewController::setTerminate([&](int status) { statuses.push_back(status); });
    QStringList shown;
    // The alert is modal and holds up the code that shows it, so it has to be closed from inside
    // the event loop. The timer fires on each pass, keeps the alert's text and closes it; it must
    // be running before the screen starts.
    QTimer closer;
    closer.setInterval(0);
    QObject::connect(&closer, &QTimer::timeout, [&] {
        if (auto *alert = qobject_cast<QMessageBox *>(QApplication::activeModalWidget())) {
            shown.append(alert->text() + u" / "_s + alert->informativeText());
            alert->done(0);
        }
    });
    closer.start();

    InitializationViewController screen(helper, defaults);
    bool finished = false;
    screen.run([&](InitializationData) { finished = true; });
    EXPECT_TRUE(QTest::qWaitFor([&] { return !statuses.empty(); }, 10000));
    UpdatesBaseViewController::setTerminate({});
    EXPECT_EQ(statuses, std::vector<int>{UpdatesBaseViewController::failureStatus});
    EXPECT_NE(statuses.front(), 0);
    ASSERT_EQ(shown.size(), 1);
    EXPECT_TRUE(shown.first().contains(ExternalDataHelper::errorDomain()))
        << shown.first().toStdString();
    // The failure ends the program in place of completing, and no view context is left set for a
    // store that did not open.
    EXPECT_FALSE(finished);
    EXPECT_EQ(masterDataViewContext(), nullptr);
}

} // namespace
} // namespace tarnwick
