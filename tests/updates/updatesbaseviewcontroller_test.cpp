/*
 * Checks the screen base class that fills a store from the shipped copies before the program goes
 * on, and the words it finds for errors. A test gives a screen the helper, may point it at another
 * folder of copies, and calls checkMasterData. If a set lacks its server date the copies are read
 * in the background, and masterDataDidLoad tells the end. The event loop must run meanwhile,
 * because the fill hands its dates to the main thread. Outcomes are read from the shared counters,
 * the recorded exit statuses, the caught alerts and the store.
 */
#include <support/masterdata/fakes.h>
#include <support/masterdata/setfiles.h>

#include <masterdata/externaldatahelper.h>
#include <masterdata/filedownloader.h>
#include <masterdata/masterdataproviders.h>
#include <masterdata/urldownloader.h>
#include <platform/store/predicate.h>
#include <updates/updatesbaseviewcontroller.h>

#include <QApplication>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMessageBox>
#include <QNetworkReply>
#include <QTest>
#include <QThread>
#include <QThreadPool>
#include <QTimer>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace tarnwick {
namespace {

using test::fetchAll;
using test::rowCount;

/// What the screens of these tests saw; it outlives them.
struct Seen {
    // Counts over the whole test, so a second fill with the same object brings it to 2.
    int loads = 0;
    int bundledLoads = 0;
    bool loadedOffMainThread = false;
};

// Does nothing but note its calls. It shares its notes with the fixture, so they can still be read
// after the screen was destroyed.
class Screen : public UpdatesBaseViewController {
public:
    explicit Screen(std::shared_ptr<Seen> seen)
        : m_seen(std::move(seen))
    {}
    void masterDataDidLoad() override
    {
        ++m_seen->loads;
        if (QThread::currentThread() != QCoreApplication::instance()->thread())
            m_seen->loadedOffMainThread = true;
    }

protected:
    std::shared_ptr<Seen> m_seen;
};

class OwnFillScreen final : public Screen {
public:
    using Screen::Screen;
    // The base class's fill does not run, so no set is loaded and masterDataDidLoad is not called
    // either.
    void loadBundledMasterData() override { ++m_seen->bundledLoads; }
};

/// Closes every alert as it comes up and keeps what it showed.
class AlertCloser {
public:
    AlertCloser()
    {
        // An interval of 0 fires on each pass of the event loop, including the inner loop of a
        // modal alert, which would otherwise wait for a click that does not come.
        m_timer.setInterval(0);
        QObject::connect(&m_timer, &QTimer::timeout, [this] {
            auto *alert = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
            if (!alert)
                return;
            // The texts are taken before the alert is closed, as it may be gone afterwards.
            shown.append({alert->text(), alert->informativeText()});
            alert->done(0);
        });
        m_timer.start();
    }
    QList<std::pair<QString, QString>> shown;

private:
    QTimer m_timer;
};

/// The day the shipped list gives \a kind's file.
QDateTime shippedDay(ExternalData kind)
{
    QFile list(u":/CachedExternalData/files.json"_s);
    EXPECT_TRUE(list.open(QIODevice::ReadOnly));
    // A missing key or field raises no error on the way: it reads as an empty string and ends in
    // an invalid date.
    const QString day = QJsonDocument::fromJson(list.readAll())
                            .object()
                            .value(listKey(kind))
                            .toObject()
                            .value(u"lastUpdate"_s)
                            .toString();
    // The fill stores the day as local midnight too, so the tests can compare the two for
    // equality.
    return QDate::fromString(day, Qt::ISODate).startOfDay();
}

class FirstFill : public ::testing::Test {
protected:
    void SetUp() override
    {
        helper = std::make_unique<ExternalDataHelper>(
            std::make_shared<test::FakeDownloader>(true), masterDataBaseAddress(),
            ExternalDataHelper::storeOpener(folder.path()), &MasterDataProviders::make);
        helper->loadContainer(
            [](std::optional<platform::Error> error) { EXPECT_FALSE(error.has_value()); });
        ASSERT_TRUE(helper->isLoaded());
        UpdatesBaseViewController::setTerminate(
            [this](int status) { terminations.push_back(status); });
    }
    void TearDown() override
    {
        // The handler captures the fixture but is set on the class, so it is removed before the
        // fixture goes.
        UpdatesBaseViewController::setTerminate({});
        // Replacements still running hand their dates to the main thread and wait for it; they
        // must end before the store and the providers go.
        while (!QThreadPool::globalInstance()->waitForDone(10))
            QCoreApplication::processEvents();
        QCoreApplication::processEvents();
    }

    MasterDataStore &store() { return *helper->masterDataStore(); }
    bool allServerDates()
    {
        for (const ExternalData kind : allExternalData)
            if (!helper->entity(kind).lastUpdateServerDate())
                return false;
        return true;
    }
    // Leaves the dates as a complete fill would, but writes no rows. Tests then clear the date of
    // each set they want filled.
    void setShippedServerDates()
    {
        for (const ExternalData kind : allExternalData)
            helper->entity(kind).setLastUpdateServerDate(shippedDay(kind));
    }
    void setServerDates(const std::optional<QDateTime> &date)
    {
        for (const ExternalData kind : allExternalData)
            helper->entity(kind).setLastUpdateServerDate(date);
    }
    // Here loads is the total expected in the test so far, not the number of new calls: a second
    // fill passes 2. The result is false if the total is not reached within 20 seconds.
    bool fill(Screen &screen, int loads)
    {
        screen.setHelper(helper.get());
        screen.checkMasterData();
        return QTest::qWaitFor([&] { return seen->loads >= loads; }, 20000);
    }

    // Declared first and so destroyed last, after the helper whose store lies in it.
    QTemporaryDir folder;
    std::unique_ptr<ExternalDataHelper> helper;
    std::shared_ptr<Seen> seen = std::make_shared<Seen>();
    std::vector<int> terminations;
    // An alert no test expects must not hang the test.
    AlertCloser closer;
};

QJsonObject stringsTable(const char *language)
{
    QFile file(u":/strings/Localizable.%1.json"_s.arg(QLatin1StringView(language)));
    EXPECT_TRUE(file.open(QIODevice::ReadOnly));
    return QJsonDocument::fromJson(file.readAll()).object();
}

TEST_F(FirstFill, AFreshStoreIsFilledWithEveryShippedSet)
{
    Screen screen(seen);
    ASSERT_TRUE(fill(screen, 1));
    QCoreApplication::processEvents();
    EXPECT_EQ(seen->loads, 1);
    EXPECT_FALSE(seen->loadedOffMainThread);
    EXPECT_TRUE(terminations.empty());
    // The closer has already dismissed any alert, so its text is put into the test's output to
    // explain the failure.
    for (const auto &[title, details] : closer.shown)
        ADD_FAILURE() << title.toStdString() << " " << details.toStdString();
    for (const ExternalData kind : allExternalData) {
        EXPECT_EQ(helper->entity(kind).lastUpdateServerDate(), shippedDay(kind))
            << entityName(kind).toStdString();
        // A fill from the copies sets the server date alone; the last update is set by updates
        // from the server.
        EXPECT_EQ(helper->entity(kind).lastUpdate(), std::nullopt);
        EXPECT_GT(rowCount(store(), entityName(kind)), 0) << entityName(kind).toStdString();
    }
    platform::FetchRequest bank;
    bank.entityName = u"BankRecord"_s;
    // This number is expected to have the country LI, which a fill that put CH on every bank would
    // miss.
    bank.predicate = platform::Predicate::format(u"bcNo = %d and branchID = 0"_s, 8800);
    const auto found = store().viewContext().fetch(bank);
    ASSERT_TRUE(found && found->size() == 1);
    EXPECT_EQ(found->first()->value(u"countryCode"_s).toString(), u"LI"_s);
    // The registry's SEPA countries without the French territories that pay in francs CFP,
    // with the five the EPC took in since (Albania, Moldova, Montenegro, North Macedonia,
    // Serbia).
    EXPECT_EQ(rowCount(store(), u"SEPACountry"_s), 55);
    EXPECT_EQ(rowCount(store(), u"ConfigurationEntity"_s), 3);

    // Every shipped holiday has its name in both strings tables.
    const QJsonObject english = stringsTable("en");
    const QJsonObject german = stringsTable("de");
    // The key is the stored name behind a fixed prefix: a holiday stored as x needs holiday.x in
    // both tables.
    for (platform::ManagedObject *holiday : fetchAll(store(), u"Holiday"_s)) {
        const QString key = u"holiday."_s + holiday->value(u"name"_s).toString();
        EXPECT_TRUE(english.contains(key)) << key.toStdString();
        EXPECT_TRUE(german.contains(key)) << key.toStdString();
    }
}

TEST_F(FirstFill, GoesOnAtOnceWhenEverySetWasLoaded)
{
    setShippedServerDates();
    Screen screen(seen);
    screen.setHelper(helper.get());
    // Reading any copy from here would fail and end the program.
    screen.setBundleFolder(u"CachedExternalData"_s, u":/nowhere/"_s);
    screen.checkMasterData();
    // The count is 1 before any event has run: with nothing to fill, the screen is told from
    // inside checkMasterData.
    EXPECT_EQ(seen->loads, 1);
    QCoreApplication::processEvents();
    EXPECT_EQ(seen->loads, 1);
    EXPECT_TRUE(terminations.empty());
}

TEST_F(FirstFill, FillsOnlyTheSetThatWasNeverLoaded)
{
    Screen screen(seen);
    ASSERT_TRUE(fill(screen, 1));
    // A marker row in every other set shows whether its rows were replaced.
    std::map<ExternalData, qsizetype> counts;
    for (const ExternalData kind : allExternalData) {
        if (kind == ExternalData::holidays)
            continue;
        // The blank row makes the count one more than the copy holds. Replacing the set would drop
        // it, so an unchanged count shows that the set was left alone.
        store().viewContext().insertObject(entityName(kind));
        counts[kind] = rowCount(store(), entityName(kind));
    }
    // The fill has to meet the marker rows in the store itself, so they are saved before it
    // starts.
    ASSERT_TRUE(store().viewContext().save().has_value());
    helper->entity(ExternalData::holidays).setLastUpdateServerDate(std::nullopt);

    ASSERT_TRUE(fill(screen, 2));
    for (const auto &[kind, count] : counts)
        EXPECT_EQ(rowCount(store(), entityName(kind)), count) << entityName(kind).toStdString();
    // The 150 rows of the first fill were replaced and not added to, which would have given 300.
    EXPECT_EQ(rowCount(store(), u"Holiday"_s), 150);
    EXPECT_EQ(helper->entity(ExternalData::holidays).lastUpdateServerDate(),
              shippedDay(ExternalData::holidays));
    EXPECT_TRUE(terminations.empty());
}

TEST_F(FirstFill, ASubclassMayFillInItsOwnWay)
{
    OwnFillScreen screen(seen);
    screen.setHelper(helper.get());
    screen.checkMasterData();
    EXPECT_EQ(seen->bundledLoads, 1);
    EXPECT_EQ(seen->loads, 0);
}

TEST_F(FirstFill, AScreenThatWentAwayIsNeitherCalledNorAlerted)
{
    // The SEPA banks' copy is broken, the SEPA countries' reads well.
    setShippedServerDates();
    helper->entity(ExternalData::sepaBanks).setLastUpdateServerDate(std::nullopt);
    helper->entity(ExternalData::sepaCountries).setLastUpdateServerDate(std::nullopt);
    auto screen = std::make_unique<Screen>(seen);
    screen->setHelper(helper.get());
    screen->setBundleFolder(u"CachedExternalData"_s, u":/mastersets-tests/broken/"_s);
    screen->checkMasterData();
    // The screen is destroyed before any event has run, so whatever the fill reports through the
    // event loop finds it gone.
    screen.reset();
    // A set whose copy reads well is filled all the same.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            return helper->entity(ExternalData::sepaCountries).lastUpdateServerDate().has_value();
        },
        20000));
    for (int turn = 0; turn < 3; ++turn)
        QCoreApplication::processEvents();
    EXPECT_EQ(seen->loads, 0);
    EXPECT_TRUE(terminations.empty());
}

TEST_F(FirstFill, ABrokenCopyIsShownAndEndsTheProgramWithAFailure)
{
    // Only the SEPA banks are still to be loaded, and their copy has a line of five fields. The
    // holidays, empty, are loaded too: their copy reads well.
    setShippedServerDates();
    helper->entity(ExternalData::sepaBanks).setLastUpdateServerDate(std::nullopt);
    Screen screen(seen);
    screen.setHelper(helper.get());
    screen.setBundleFolder(u"CachedExternalData"_s, u":/mastersets-tests/broken/"_s);
    screen.checkMasterData();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !terminations.empty(); }, 20000));
    ASSERT_EQ(closer.shown.size(), 1);
    EXPECT_EQ(closer.shown[0].first, LocalizedStrings::preferencesUpdatesErrorSepaBanksFailed());
    EXPECT_EQ(closer.shown[0].second, LocalizedStrings::preferencesUpdatesErrorIncorrectFormat());
    // Comparing the whole vector also demands that the program was ended once and not twice.
    EXPECT_EQ(terminations, std::vector<int>{UpdatesBaseViewController::failureStatus});
    // A status of 0 would tell whoever started the program that all went well.
    EXPECT_NE(UpdatesBaseViewController::failureStatus, 0);
    EXPECT_EQ(rowCount(store(), u"SEPABank"_s), 0);
}

TEST_F(FirstFill, AMissingListIsShownAndEndsTheProgramWithAFailure)
{
    Screen screen(seen);
    screen.setHelper(helper.get());
    // The failure comes before a single set can be blamed, so the alert has the general title and
    // names the file downloader's error domain in its details.
    screen.setBundleFolder(u"CachedExternalData"_s, u":/mastersets-tests/nolist/"_s);
    screen.checkMasterData();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !terminations.empty(); }, 20000));
    ASSERT_EQ(closer.shown.size(), 1);
    EXPECT_EQ(closer.shown[0].first, LocalizedStrings::errorsUnexpected());
    EXPECT_TRUE(closer.shown[0].second.contains(FileDownloader::errorDomain()));
    EXPECT_EQ(terminations, std::vector<int>{UpdatesBaseViewController::failureStatus});
    EXPECT_EQ(seen->loads, 0);
    // A date on a set that was not filled would make the next start take it for loaded.
    EXPECT_FALSE(allServerDates());
}

TEST(UpdatesAlert, SaysWhatWentWrongWithTheServerInTheUsersWords)
{
    // Expected texts are looked up in the strings tables, so the cases do not depend on the
    // language in use.
    const auto text = [](const char *key) {
        return LocalizedStrings::lookup(QString::fromLatin1(key));
    };
    const QString network = URLDownloader::networkErrorDomain();
    const QString own = URLDownloader::errorDomain();
    // name labels a failing case, and said is the exact informative text. An error with an
    // httpStatus shows that number, 404 or 302 here, in either domain; without one the text
    // follows from the error code.
    const struct {
        const char *name;
        platform::Error error;
        QString said;
    } cases[] = {
        {"refused",
         {network,
          QNetworkReply::ConnectionRefusedError,
          {{u"description"_s, u"Connection refused"_s}}},
         text("preferences.updates.error.unreachable")},
        {"no such host",
         {network, QNetworkReply::HostNotFoundError, {}},
         text("preferences.updates.error.unreachable")},
        {"timed out",
         {network, QNetworkReply::TimeoutError, {}},
         text("preferences.updates.error.timed_out")},
        {"TLS",
         {network, QNetworkReply::SslHandshakeFailedError, {}},
         text("preferences.updates.error.secure_connection")},
        {"not found",
         {network, QNetworkReply::ContentNotFoundError, {{u"httpStatus"_s, 404}}},
         LocalizedStrings::formatValue(u"preferences.updates.error.server_status"_s, u"404"_s)},
        {"error page",
         {own, int(URLDownloader::Error::unexpectedStatus), {{u"httpStatus"_s, 302}}},
         LocalizedStrings::formatValue(u"preferences.updates.error.server_status"_s, u"302"_s)},
        {"empty",
         {own, int(URLDownloader::Error::emptyBody), {}},
         text("preferences.updates.error.server")},
        {"disk",
         {own, int(URLDownloader::Error::cannotStore), {}},
         text("preferences.updates.error.not_stored")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const AlertDescription alert = UpdatesBaseViewController::alertDescription(c.error);
        EXPECT_EQ(alert.messageText, text("preferences.updates.error.title"));
        EXPECT_EQ(alert.informativeText, c.said);
        EXPECT_FALSE(alert.informativeText.contains(u"QNetworkReply"_s));
    }
    // Errors of other kinds keep their own report.
    const AlertDescription other =
        UpdatesBaseViewController::alertDescription(platform::Error{u"Elsewhere"_s, 3, {}});
    EXPECT_EQ(other.messageText, LocalizedStrings::errorsUnexpected());
}

} // namespace
} // namespace tarnwick
