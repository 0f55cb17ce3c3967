/*
 * Runs the update window through its coordinator against a local test server and a store in a
 * temporary folder, and checks a single row against statuses fed by hand. Each window test first
 * sets the download switches and the server's answers, then calls the coordinator's start, and
 * only then takes the window from it. The callback given to start reports the end, and the tests
 * wait for it while the event loop runs. Results are read from the sets' stored dates, the store's
 * row counts and the server's request counts.
 */
#include <support/masterdata/setfiles.h>
#include <support/platform/testserver.h>

#include <masterdata/externaldatahelper.h>
#include <masterdata/masterdataproviders.h>
#include <masterdata/urldownloader.h>
#include <platform/userdefaults.h>
#include <resources/localizedstrings.h>
#include <ui/storyboardscene.h>
#include <updates/updateitemmanager.h>
#include <updates/updateitemview.h>
#include <updates/updatescoordinator.h>

#include <QAbstractButton>
#include <QApplication>
#include <QFile>
#include <QLabel>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>
#include <QThreadPool>

#include <gtest/gtest.h>

#include <cstdlib>

using namespace Qt::StringLiterals;

namespace tarnwick {
namespace {

using test::rowCount;

// The fixture gives every set oldDay, so each counts as filled before the test starts. After a
// run, listDay on a set means that its update was stored, and oldDay that nothing was.
const QDateTime oldDay(QDate(2020, 1, 1), QTime(0, 0));
const QDateTime listDay(QDate(2026, 12, 1), QTime(0, 0));

QByteArray shippedCopy(const QString &name)
{
    QFile file(u":/CachedExternalData/"_s + name);
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << name.toStdString();
    return file.readAll();
}

/// Every set listed under its shipped file name, on a day later than any stored one.
ExternalDataUpdates serverList()
{
    // The names must match those given to serve, because the test server answers by path:
    // izv_list.txt is asked for as /qz2/master/izv_list.txt.
    const std::map<ExternalData, QString> files = {
        {ExternalData::bankMasterData, u"bcbankenstamm.zip"_s},
        {ExternalData::postalCodes, u"plz_verzeichnis.txt"_s},
        {ExternalData::payments, u"izv_list.txt"_s},
        {ExternalData::sepaBanks, u"sepa_banks.csv"_s},
        {ExternalData::sepaCountries, u"sepa_countries.txt"_s},
        {ExternalData::ibanFormats, u"iban_formats.json"_s},
        {ExternalData::holidays, u"bank_holidays.json"_s},
        {ExternalData::configuration, u"app_configuration.json"_s},
    };
    ExternalDataUpdates updates;
    for (const auto &[kind, file] : files)
        updates.map[kind] = {file, listDay};
    return updates;
}

class UpdateWindow : public ::testing::Test {
protected:
    void SetUp() override
    {
        helper = std::make_unique<ExternalDataHelper>(
            std::make_shared<URLDownloader>(), server.address(u"/qz2/master/"_s),
            ExternalDataHelper::storeOpener(folder.path()), &MasterDataProviders::make);
        helper->loadContainer(
            [](std::optional<platform::Error> error) { EXPECT_FALSE(error.has_value()); });
        ASSERT_TRUE(helper->isLoaded());
        // A set without a server date would be filled from the shipped copies at the end of the
        // run, which would blur what came from the server. A date, however old, prevents that.
        for (const ExternalData kind : allExternalData)
            helper->entity(kind).setLastUpdateServerDate(oldDay);
        // The coordinator gets its window through this scene, so the factory must be registered
        // before start is called. It hands the window the fixture's own helper and settings.
        StoryboardScene::registerFactory(StoryboardScene::Welcome::dataUpdates(), [this] {
            return std::unique_ptr<QObject>(
                std::make_unique<UpdateDataViewController>(*helper, defaults));
        });
        // A request to end the program now only records its status, so a failed fill shows up in
        // terminations and the test process lives on.
        UpdatesBaseViewController::setTerminate(
            [this](int status) { terminations.push_back(status); });
    }
    void TearDown() override
    {
        // The handler captures the fixture but is set on the class, so it has to go before the
        // fixture does.
        UpdatesBaseViewController::setTerminate({});
        helper->cancelAllUpdates();
        // A worker may be waiting for the main thread, so blocking here until the pool is done
        // could hang. Waiting 10 ms at a time and running events in between lets both sides
        // finish.
        while (!QThreadPool::globalInstance()->waitForDone(10))
            QCoreApplication::processEvents();
        QCoreApplication::processEvents();
    }

    // With -1 in the last field the body arrives whole. The tests that need a stalled download
    // build the response themselves and put 1024 there, a quarter of their 4096 bytes.
    void serve(const QString &name, const QByteArray &body)
    {
        server.setResponse(u"/qz2/master/"_s + name, {200, body, true, -1});
    }
    void switchOff(std::initializer_list<ExternalData> kinds)
    {
        for (const ExternalData kind : kinds)
            defaults.setValue(downloadSwitchKey(kind), false);
    }
    UpdateItemView *row(ExternalData kind) const { return window->manager(kind)->view(); }

    MasterDataStore &store() { return *helper->masterDataStore(); }

    // Members are destroyed from the last to the first: the coordinator goes before the helper,
    // and the helper before the server and the folder that holds the store.
    QTemporaryDir folder;
    test::TestServer server;
    platform::UserDefaults defaults{folder.filePath(u"defaults.ini"_s)};
    std::unique_ptr<ExternalDataHelper> helper;
    UpdatesCoordinator coordinator;
    // Turns null when the window is deleted, which lets the tests ask about a window that may
    // already have gone.
    QPointer<UpdateDataViewController> window;
    int done = 0;
    std::vector<int> terminations;
};

TEST_F(UpdateWindow, UpdatesTheEnabledSetsFromTheServerAndGoesOnPastAFailingOne)
{
    switchOff({ExternalData::bankMasterData, ExternalData::postalCodes});
    serve(u"izv_list.txt"_s, shippedCopy(u"izv_list.txt"_s));
    serve(u"sepa_countries.txt"_s, shippedCopy(u"sepa_countries.txt"_s));
    serve(u"iban_formats.json"_s, shippedCopy(u"iban_formats.json"_s));
    serve(u"bank_holidays.json"_s, shippedCopy(u"bank_holidays.json"_s));
    serve(u"app_configuration.json"_s, shippedCopy(u"app_configuration.json"_s));
    // The SEPA banks' file has a line of five fields and is refused as a whole.
    serve(u"sepa_banks.csv"_s, "header\n\"CH\",\"Bank\",\"Street\",\"Town\",\"BIC\"\n");

    coordinator.start(serverList(), [this] { ++done; });
    window = coordinator.updateDataController();
    ASSERT_TRUE(window);
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(window->windowModality(), Qt::ApplicationModal);
    EXPECT_EQ(row(ExternalData::payments)->text(), LocalizedStrings::welcomeUpdatesDestinations());
    // isVisibleTo asks whether the widget would show if the window did, so it finds a hidden part
    // whether or not the window itself is on screen.
    EXPECT_TRUE(row(ExternalData::payments)->progressIndicator()->isVisibleTo(window));
    // A switched-off set keeps its name alone and is not asked for.
    EXPECT_FALSE(row(ExternalData::bankMasterData)->progressIndicator()->isVisibleTo(window));

    ASSERT_TRUE(QTest::qWaitFor([this] { return done > 0; }, 20000));
    // A second report still waiting in the event queue would now raise done to 2.
    QCoreApplication::processEvents();
    EXPECT_EQ(done, 1);
    EXPECT_TRUE(terminations.empty());
    EXPECT_EQ(coordinator.updateDataController(), nullptr);

    for (const ExternalData kind :
         {ExternalData::payments, ExternalData::sepaCountries, ExternalData::ibanFormats,
          ExternalData::holidays, ExternalData::configuration}) {
        EXPECT_EQ(helper->entity(kind).lastUpdateServerDate(), listDay)
            << entityName(kind).toStdString();
        // The new store began without a last update, so this value comes from the run. A fill from
        // the shipped copies would leave it unset.
        EXPECT_TRUE(helper->entity(kind).lastUpdate().has_value());
        EXPECT_GT(rowCount(store(), entityName(kind)), 0) << entityName(kind).toStdString();
    }
    EXPECT_EQ(helper->entity(ExternalData::sepaBanks).lastUpdateServerDate(), oldDay);
    EXPECT_EQ(rowCount(store(), u"SEPABank"_s), 0);
    for (const ExternalData kind : {ExternalData::bankMasterData, ExternalData::postalCodes}) {
        EXPECT_EQ(helper->entity(kind).lastUpdateServerDate(), oldDay);
        EXPECT_EQ(server.requestCount(u"/qz2/master/"_s + serverList().map.at(kind).file), 0);
    }
}

TEST_F(UpdateWindow, RowsShowTheFinalOutcome)
{
    switchOff({ExternalData::bankMasterData, ExternalData::postalCodes, ExternalData::sepaCountries,
               ExternalData::ibanFormats, ExternalData::holidays, ExternalData::configuration});
    serve(u"izv_list.txt"_s, shippedCopy(u"izv_list.txt"_s));
    serve(u"sepa_banks.csv"_s, "header\n\"CH\",\"Bank\"\n");
    bool looked = false;
    // The rows are examined inside the callback because the coordinator lets go of the window once
    // the run is over. The callback must come after start has returned, since window is assigned
    // only then. A failed ASSERT leaves just the lambda; looked then stays false and the wait
    // below fails.
    coordinator.start(serverList(), [this, &looked] {
        // The window is still there in the call that reports its end.
        ASSERT_TRUE(window);
        const UpdateItemView *good = row(ExternalData::payments);
        const UpdateItemView *bad = row(ExternalData::sepaBanks);
        const UpdateItemView *off = row(ExternalData::holidays);
        EXPECT_TRUE(good->iconView()->isVisibleTo(window));
        EXPECT_EQ(good->iconName(), u"ok"_s);
        EXPECT_FALSE(good->progressIndicator()->isVisibleTo(window));
        EXPECT_FALSE(good->statusField()->isVisibleTo(window));
        EXPECT_EQ(bad->iconName(), u"error"_s);
        EXPECT_TRUE(bad->iconView()->isVisibleTo(window));
        EXPECT_FALSE(off->iconView()->isVisibleTo(window));
        // Every set has a server date from SetUp, so nothing is left to fill from the copies and
        // the waiting view stays hidden.
        EXPECT_FALSE(window->waitingView()->isVisibleTo(window));
        looked = true;
    });
    window = coordinator.updateDataController();
    ASSERT_TRUE(QTest::qWaitFor([&looked] { return looked; }, 20000));
}

TEST_F(UpdateWindow, WithEverySwitchOffTheWindowEndsByItself)
{
    for (const ExternalData kind : allExternalData)
        switchOff({kind});
    coordinator.start(serverList(), [this] { ++done; });
    // Even with nothing to do, the end is reported later from the event loop and not from inside
    // start, so a caller can still take the window first.
    EXPECT_EQ(done, 0);
    ASSERT_TRUE(QTest::qWaitFor([this] { return done > 0; }, 5000));
    QCoreApplication::processEvents();
    EXPECT_EQ(done, 1);
    // The range is a member of a temporary list, and binding to it keeps the whole list alive for
    // the loop.
    for (const auto &[kind, entry] : serverList().map)
        EXPECT_EQ(server.requestCount(u"/qz2/master/"_s + entry.file), 0);
}

TEST_F(UpdateWindow, ASetNeverFilledIsFilledFromTheCopiesBehindAWaitingView)
{
    // Bank holidays were never filled and are not fetched: the copies fill them at the end.
    for (const ExternalData kind : allExternalData)
        if (kind != ExternalData::payments)
            switchOff({kind});
    helper->entity(ExternalData::holidays).setLastUpdateServerDate(std::nullopt);
    serve(u"izv_list.txt"_s, shippedCopy(u"izv_list.txt"_s));
    bool looked = false;
    coordinator.start(serverList(), [this, &looked] {
        ASSERT_TRUE(window);
        EXPECT_TRUE(window->waitingView()->isVisibleTo(window));
        EXPECT_FALSE(window->windowFlags().testFlag(Qt::WindowCloseButtonHint));
        looked = true;
    });
    window = coordinator.updateDataController();
    ASSERT_TRUE(QTest::qWaitFor([&looked] { return looked; }, 20000));
    EXPECT_TRUE(helper->entity(ExternalData::holidays).lastUpdateServerDate().has_value());
    EXPECT_GT(rowCount(store(), u"Holiday"_s), 0);
    EXPECT_EQ(helper->entity(ExternalData::payments).lastUpdateServerDate(), listDay);
    EXPECT_TRUE(terminations.empty());
}

TEST_F(UpdateWindow, ClosingAsksAndYesCancelsTheRunningUpdates)
{
    for (const ExternalData kind : allExternalData)
        if (kind != ExternalData::payments)
            switchOff({kind});
    // The file never finishes arriving.
    server.setResponse(u"/qz2/master/izv_list.txt"_s, {200, QByteArray(4096, 'x'), true, 1024});
    coordinator.start(serverList(), [this] { ++done; });
    window = coordinator.updateDataController();
    // 1024 of 4096 bytes is 25 percent. The download then stalls, so this state holds until the
    // test itself changes something.
    ASSERT_TRUE(QTest::qWaitFor(
        [this] {
            return row(ExternalData::payments)->status() ==
                   LocalizedStrings::preferencesUpdatesDownloading(25);
        },
        5000));
    // Downloading takes the first 80 of the bar's 100 steps, so 25 percent shows as 20.
    EXPECT_EQ(row(ExternalData::payments)->progressIndicator()->value(), 20);

    // No: nothing changes.
    window->close();
    ASSERT_TRUE(window->quitAlert());
    EXPECT_EQ(window->quitAlert()->text(), LocalizedStrings::welcomeUpdatesQuitText());
    ASSERT_EQ(window->quitAlert()->buttons().size(), 2);
    // Buttons are found by the text the user reads, so the two labels must differ. An alert has to
    // be open when this is called.
    const auto click = [this](const QString &text) {
        for (QAbstractButton *button : window->quitAlert()->buttons())
            if (button->text() == text)
                button->click();
    };
    click(LocalizedStrings::generalButtonNo());
    QCoreApplication::processEvents();
    EXPECT_TRUE(window->isVisible());
    EXPECT_FALSE(window->windowShouldBeClosed());

    // Yes: the update is cancelled and the window ends at once.
    window->close();
    ASSERT_TRUE(window->quitAlert());
    click(LocalizedStrings::generalButtonYes());
    ASSERT_TRUE(QTest::qWaitFor([this] { return done > 0; }, 5000));
    EXPECT_EQ(helper->entity(ExternalData::payments).lastUpdateServerDate(), oldDay);
    // The cancelled update's late report does not end anything a second time.
    ASSERT_TRUE(QTest::qWaitFor([this] { return !window || window->operationsFinished(); }, 20000));
    QCoreApplication::processEvents();
    EXPECT_EQ(done, 1);
    EXPECT_EQ(rowCount(store(), u"InternationalPayment"_s), 0);
}

TEST_F(UpdateWindow, TheUserMayGoOnWithoutTheUpdatesAtAnyTime)
{
    for (const ExternalData kind : allExternalData)
        if (kind != ExternalData::payments)
            switchOff({kind});
    // The server says nothing more after the first bytes.
    server.setResponse(u"/qz2/master/izv_list.txt"_s, {200, QByteArray(4096, 'x'), true, 1024});
    coordinator.start(serverList(), [this] { ++done; });
    window = coordinator.updateDataController();
    ASSERT_TRUE(QTest::qWaitFor(
        [this] {
            return row(ExternalData::payments)->status() ==
                   LocalizedStrings::preferencesUpdatesDownloading(25);
        },
        5000));
    ASSERT_TRUE(window->continueButton()->isEnabled());
    QTest::mouseClick(window->continueButton(), Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([this] { return done > 0; }, 5000));
    // The window may already be deleted here, so it is checked before it is asked. Pressing the
    // button is itself the user's decision and brings up no question.
    EXPECT_FALSE(window && window->quitAlert());
    EXPECT_EQ(helper->entity(ExternalData::payments).lastUpdateServerDate(), oldDay);
    // The cancelled operation may end after done was reported. Waiting for it gives a late report
    // the chance to raise done to 2.
    ASSERT_TRUE(QTest::qWaitFor([this] { return !window || window->operationsFinished(); }, 20000));
    QCoreApplication::processEvents();
    EXPECT_EQ(done, 1);
}

using UpdateWindowDeathTest = UpdateWindow;

TEST_F(UpdateWindowDeathTest, TheProgramQuittingClosesItWithoutAskingAndCancelsTheUpdates)
{
    // The threadsafe style starts the test program again and runs this test from the top up to
    // EXPECT_EXIT; a plain fork would copy just the calling thread and lose any workers. The child
    // leaves through _Exit, with 0 only if all four checks hold, and runs no destructors or exit
    // handlers.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    for (const ExternalData kind : allExternalData)
        if (kind != ExternalData::payments)
            switchOff({kind});
    server.setResponse(u"/qz2/master/izv_list.txt"_s, {200, QByteArray(4096, 'x'), true, 1024});
    coordinator.start(serverList(), [this] { ++done; });
    window = coordinator.updateDataController();
    ASSERT_TRUE(QTest::qWaitFor(
        [this] { return row(ExternalData::payments)->progressIndicator()->value() == 20; }, 5000));

    // What the program does on the quit command or a termination signal; it ends the event
    // loops of the process, so it runs in a process of its own.
    EXPECT_EXIT(
        {
            QEvent quit(QEvent::Quit);
            QCoreApplication::sendEvent(QCoreApplication::instance(), &quit);
            // Closed without asking, and the start does not go on from a program on its way out.
            const bool closed = !window->isVisible() && !window->quitAlert() &&
                                window->windowShouldBeClosed() && done == 0;
            std::_Exit(closed ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
    // The user closing the window is asked as before.
    window->close();
    // The quit event was sent in the child process alone, so this window is still open and still
    // asks.
    EXPECT_TRUE(window->isVisible());
    EXPECT_NE(window->quitAlert(), nullptr);
}

/// A set that only reports the status it is given.
class StatusOnlySet final : public ExternalDataEntity {
public:
    std::optional<QDateTime> lastUpdate() const override { return m_lastUpdate; }
    void setLastUpdate(const std::optional<QDateTime> &date) override { m_lastUpdate = date; }
    std::optional<QDateTime> lastUpdateServerDate() const override { return {}; }
    void setLastUpdateServerDate(const std::optional<QDateTime> &) override {}
    std::shared_ptr<StatusReference> status() const override { return m_status; }
    void cancel() override {}
    // Nothing runs here. The completion is only kept, so the test decides when and how an update
    // ends by calling m_completion.
    void update(std::shared_ptr<Downloader>, std::optional<ExternalDataUpdates::Update>,
                Completion completion) override
    {
        m_completion = std::move(completion);
    }
    bool needsUpdate(const ExternalDataUpdates::Update &) const override { return true; }

    Completion m_completion;

private:
    std::optional<QDateTime> m_lastUpdate;
    std::shared_ptr<StatusReference> m_status =
        StatusReference::make(ExternalDataStatus::wasNotUpdated());
};

// One status and what the row must show for it. A minimum and maximum of 0 make Qt's busy bar;
// value is then -1, which means that it is not compared.
struct StatusCase {
    ExternalDataStatus status;
    QString text;
    int minimum;
    int maximum;
    int value;
};

TEST(UpdateItemRow, FollowsTheSetsStatus)
{
    // 1500 bytes in the SI format with one decimal is 1.5 kB, written as the locale does it.
    const QString bytes = LocalizedStrings::preferencesUpdatesDownloadingBytes(
        QLocale().formattedDataSize(1500, 1, QLocale::DataSizeSIFormat));
    // The bar is shared between two steps: a complete download stands at 80, and unzipping covers
    // the rest, so half unzipped gives 80 + 10 = 90.
    const std::vector<StatusCase> cases = {
        {ExternalDataStatus::downloading(1024, 4096),
         LocalizedStrings::preferencesUpdatesDownloading(25), 0, 100, 20},
        {ExternalDataStatus::downloading(4096, 4096),
         LocalizedStrings::preferencesUpdatesDownloading(100), 0, 100, 80},
        // No length, or a length of 0: the bytes so far and a bar without an end.
        {ExternalDataStatus::downloading(1500, -1), bytes, 0, 0, -1},
        {ExternalDataStatus::downloading(1500, 0), bytes, 0, 0, -1},
        {ExternalDataStatus::unzipping(0.5), LocalizedStrings::preferencesUpdatesUnzipping(50), 0,
         100, 90},
        {ExternalDataStatus::parsing(), LocalizedStrings::preferencesUpdatesSerializing(), 0, 0,
         -1},
    };
    StatusOnlySet set;
    // The window is never shown, so visibility is asked relative to it. It owns the view, and the
    // manager, declared last, is destroyed before the view and the set.
    QWidget window;
    auto *view = new UpdateItemView(&window);
    UpdateItemManager manager(set, view);
    EXPECT_FALSE(view->iconView()->isVisibleTo(&window));
    EXPECT_FALSE(view->progressIndicator()->isVisibleTo(&window));
    int completions = 0;
    manager.update(ExternalDataUpdates::Update{u"f"_s, listDay}, [&completions] { ++completions; });
    for (const StatusCase &c : cases) {
        set.status()->setValue(c.status);
        QCoreApplication::processEvents();
        EXPECT_EQ(view->status(), c.text);
        EXPECT_TRUE(view->statusField()->isVisibleTo(&window));
        EXPECT_EQ(view->progressIndicator()->minimum(), c.minimum) << c.text.toStdString();
        EXPECT_EQ(view->progressIndicator()->maximum(), c.maximum) << c.text.toStdString();
        if (c.value >= 0) {
            EXPECT_EQ(view->progressIndicator()->value(), c.value) << c.text.toStdString();
        }
    }
    // Finished without an error but never updated: still an error.
    set.status()->setValue(ExternalDataStatus::finished());
    // The set still has no last update, so the absence of an error is not enough for the ok icon.
    set.m_completion(std::nullopt);
    QCoreApplication::processEvents();
    EXPECT_EQ(completions, 1);
    EXPECT_EQ(view->iconName(), u"error"_s);
    EXPECT_TRUE(view->iconView()->isVisibleTo(&window));
    EXPECT_FALSE(view->progressIndicator()->isVisibleTo(&window));
    // Reports after the end change nothing.
    set.status()->setValue(ExternalDataStatus::parsing());
    QCoreApplication::processEvents();
    EXPECT_FALSE(view->statusField()->isVisibleTo(&window));

    set.setLastUpdate(listDay);
    manager.update(ExternalDataUpdates::Update{u"f"_s, listDay}, [&completions] { ++completions; });
    set.m_completion(std::nullopt);
    QCoreApplication::processEvents();
    EXPECT_EQ(view->iconName(), u"ok"_s);
    manager.update(ExternalDataUpdates::Update{u"f"_s, listDay}, [&completions] { ++completions; });
    // The last update from before is still in place, so this shows that an error outweighs it.
    set.m_completion(platform::Error{u"Test"_s, 1, {}});
    QCoreApplication::processEvents();
    EXPECT_EQ(view->iconName(), u"error"_s);
    EXPECT_EQ(completions, 3);
}

} // namespace
} // namespace tarnwick
