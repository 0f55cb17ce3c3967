/*
 * Drives the updates pane against fake data sets and checks what its rows show, store and start.
 * The pane gets its sets through the services built by the fixture; a test changes a fake's date
 * or count, publishes a status through the shared reference and reads the row's label and button.
 * A download button hands the fake a completion, which the test calls later to end the update,
 * while alerts collect in the fixture. The download switches live in the process-wide user
 * defaults, so their keys are cleared around each test.
 */
#include "widgetclicks.h"

#include <masterdata/externaldataentity.h>
#include <masterdata/urldownloader.h>
#include <model/dateformatters.h>
#include <platform/userdefaults.h>
#include <preferences/preferencesupdatesviewcontroller.h>
#include <resources/localizedstrings.h>

#include <QCheckBox>
#include <QLabel>
#include <QLocale>
#include <QNetworkReply>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include <map>

using namespace Qt::StringLiterals;

namespace tarnwick {
namespace {

using test::click;

/// A set whose status the test sets and whose updates it ends.
class FakeEntity final : public ExternalDataEntity {
public:
    std::optional<QDateTime> lastUpdate() const override { return date; }
    void setLastUpdate(const std::optional<QDateTime> &value) override { date = value; }
    std::optional<QDateTime> lastUpdateServerDate() const override { return serverDate; }
    // Drops the value: tests write serverDate directly, so nothing the pane or an update does can
    // change the day they expect.
    void setLastUpdateServerDate(const std::optional<QDateTime> &) override {}
    // Hands out the same reference each time, so a value the test sets on it reaches whoever took
    // it earlier.
    std::shared_ptr<StatusReference> status() const override { return statusReference; }
    void cancel() override {}
    void update(std::shared_ptr<Downloader>, std::optional<ExternalDataUpdates::Update> entry,
                Completion completion) override
    {
        listEntries.push_back(entry.has_value());
        // Kept instead of called, so the update counts as running until the test invokes the
        // completion itself.
        completions.push_back(std::move(completion));
    }
    bool needsUpdate(const ExternalDataUpdates::Update &) const override { return true; }
    std::optional<qint64> storedCount() const override { return count; }

    std::optional<QDateTime> date;
    std::optional<QDateTime> serverDate;
    std::optional<qint64> count;
    std::shared_ptr<StatusReference> statusReference =
        StatusReference::make(ExternalDataStatus::wasNotUpdated());
    std::vector<bool> listEntries;
    std::vector<Completion> completions;
};

class PreferencesUpdatesTest : public ::testing::Test {
protected:
    void SetUp() override { clear(); }
    void TearDown() override { clear(); }
    static void clear()
    {
        // Removes the keys instead of storing true, so that a test starts with switches nobody has
        // touched and sees their default.
        for (const ExternalData set : allExternalData)
            platform::UserDefaults::standard().remove(downloadSwitchKey(set));
    }

    PreferencesServices services()
    {
        PreferencesServices made;
        made.externalData = [this](ExternalData set) -> ExternalDataEntity * {
            // The first request for a set creates its fake. A std::map never moves its elements,
            // so the pointer stays good while further sets are added, and a test that indexes the
            // map gets the very object the pane uses.
            return &entities[set];
        };
        made.presentAlert = [this](const AlertDescription &alert) { alerts.append(alert); };
        return made;
    }

    std::map<ExternalData, FakeEntity> entities;
    QList<AlertDescription> alerts;
};

TEST_F(PreferencesUpdatesTest, theSwitchesAreOnUntilSwitchedOff)
{
    PreferencesUpdatesViewController pane(services());
    pane.show();
    for (const ExternalData set : allExternalData)
        EXPECT_TRUE(pane.titleButton(set)->isChecked());
    EXPECT_EQ(pane.titleButton(ExternalData::holidays)->text(),
              LocalizedStrings::preferencesUpdatesBankDataHolidays());

    click(pane.titleButton(ExternalData::holidays));
    EXPECT_EQ(
        platform::UserDefaults::standard().value<bool>(u"preferences.download.bank_holidays"_s),
        false);
    // Clicking one switch stores that switch alone; the others read as on while their keys are
    // still absent.
    EXPECT_EQ(
        platform::UserDefaults::standard().value<bool>(u"preferences.download.app_configuration"_s),
        std::nullopt);
    // A switch changed elsewhere shows so.
    platform::UserDefaults::standard().setValue(u"preferences.download.app_configuration"_s, false);
    EXPECT_FALSE(pane.titleButton(ExternalData::configuration)->isChecked());
}

TEST_F(PreferencesUpdatesTest, eachRowShowsItsSetsStatus)
{
    PreferencesUpdatesViewController pane(services());
    FakeEntity &sepa = entities[ExternalData::sepaBanks];
    QLabel *label = pane.subtitleLabel(ExternalData::sepaBanks);
    QPushButton *button = pane.downloadButton(ExternalData::sepaBanks);
    EXPECT_EQ(label->text(), LocalizedStrings::preferencesUpdatesBankDataSepaBanksEmptyDetails());
    EXPECT_TRUE(button->isEnabled());

    // SI units divide by 1000, so 2048 bytes become 2.0 kB, written with the decimal sign of the
    // current locale.
    const QString bytes = QLocale().formattedDataSize(2048, 1, QLocale::DataSizeSIFormat);
    // The cases run in order on one label, and "finished, no date" relies on the text that
    // "parsing" left behind. Shares are cut, not rounded: 999 of 2000 is 49.95 percent and shows
    // 49, and 0.426 shows 42. A total of -1 or 0 gives no share, so the row shows the bytes
    // received.
    const struct {
        const char *name;
        ExternalDataStatus status;
        QString text;
        bool enabled;
    } cases[] = {
        {"share known", ExternalDataStatus::downloading(999, 2000),
         LocalizedStrings::preferencesUpdatesDownloading(49), false},
        {"size unknown", ExternalDataStatus::downloading(2048, -1),
         LocalizedStrings::preferencesUpdatesDownloadingBytes(bytes), false},
        {"size zero", ExternalDataStatus::downloading(2048, 0),
         LocalizedStrings::preferencesUpdatesDownloadingBytes(bytes), false},
        {"unzipping", ExternalDataStatus::unzipping(0.426),
         LocalizedStrings::preferencesUpdatesUnzipping(42), false},
        {"parsing", ExternalDataStatus::parsing(),
         LocalizedStrings::preferencesUpdatesSerializing(), false},
        // Finished without a date leaves the row as it was.
        {"finished, no date", ExternalDataStatus::finished(),
         LocalizedStrings::preferencesUpdatesSerializing(), false},
        {"never updated", ExternalDataStatus::wasNotUpdated(),
         LocalizedStrings::preferencesUpdatesBankDataSepaBanksEmptyDetails(), true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        sepa.statusReference->setValue(c.status);
        EXPECT_EQ(label->text(), c.text);
        EXPECT_EQ(button->isEnabled(), c.enabled);
    }
    // The date has to be in place before the status is published: assigning the fake's field
    // notifies nobody, and the row takes its text from the set when the status changes.
    sepa.date = QDateTime(QDate(2024, 5, 27), QTime(10, 30));
    sepa.statusReference->setValue(ExternalDataStatus::finished());
    EXPECT_EQ(label->text(), LocalizedStrings::preferencesUpdatesLastUpdated(
                                 shortDateTimeFormatter().string(*sepa.date)));
    EXPECT_TRUE(button->isEnabled());
    // Other rows keep their own status.
    EXPECT_EQ(pane.subtitleLabel(ExternalData::holidays)->text(),
              LocalizedStrings::preferencesUpdatesBankDataHolidaysEmptyDetails());
}

TEST_F(PreferencesUpdatesTest, aRowSaysWhatTheStoreHoldsOfItsSet)
{
    // Holds the default locale for the end of the test. The Swiss one fixes the expected grouping
    // sign and date form, and must be set before the pane writes its first texts.
    const QLocale saved;
    QLocale::setDefault(QLocale(u"de_CH"_s));
    FakeEntity &banks = entities[ExternalData::bankMasterData];
    banks.count = 2799;
    banks.serverDate = QDateTime(QDate(2026, 3, 3), QTime(0, 0));
    // A count without a server date: the row leaves out the "as of" part and goes straight from
    // the count to the origin.
    entities[ExternalData::postalCodes].count = 4304;
    // Zero records count as an empty set, so the row shows the same text as for a set with no
    // known count.
    entities[ExternalData::holidays].count = 0;
    PreferencesUpdatesViewController pane(services());
    const auto text = [](const char *key, const QString &value) {
        return LocalizedStrings::formatValue(QString::fromLatin1(key), value);
    };
    const QString asOf = text("preferences.updates.data_as_of", u"03.03.2026"_s);
    const QString shipped = LocalizedStrings::lookup(u"preferences.updates.from_program"_s);

    // Filled from the program's own copies, never updated: what is there, and of which day.
    QLabel *bankLabel = pane.subtitleLabel(ExternalData::bankMasterData);
    EXPECT_EQ(bankLabel->text(), text("preferences.updates.holdings.bank_master_data", u"2’799"_s) +
                                     u" · "_s + asOf + u" · "_s + shipped);
    EXPECT_EQ(pane.subtitleLabel(ExternalData::postalCodes)->text(),
              text("preferences.updates.holdings.postal_codes", u"4’304"_s) + u" · "_s + shipped);
    // A set without records says so.
    EXPECT_EQ(pane.subtitleLabel(ExternalData::holidays)->text(),
              LocalizedStrings::preferencesUpdatesBankDataHolidaysEmptyDetails());

    // After an update: when, then what it brought.
    banks.date = QDateTime(QDate(2026, 12, 15), QTime(14, 5));
    // Once there is an update date, the text leads with it and the note on the program's own copy
    // drops out, while count and server date stay.
    banks.count = 2801;
    banks.statusReference->setValue(ExternalDataStatus::finished());
    EXPECT_EQ(bankLabel->text(),
              LocalizedStrings::preferencesUpdatesLastUpdated(
                  shortDateTimeFormatter().string(*banks.date)) +
                  u" · "_s + text("preferences.updates.holdings.bank_master_data", u"2’801"_s) +
                  u" · "_s + asOf);
    // The default locale is global to the process. The checks above are all EXPECT, which go on
    // after a failure, so this line is still reached.
    QLocale::setDefault(saved);
}

TEST_F(PreferencesUpdatesTest, downloadNowWorksWithTheSwitchOffAndWaitsForTheEnd)
{
    // Switched off beforehand to show that the switch does not hold back a download asked for by
    // hand.
    platform::UserDefaults::standard().setValue(downloadSwitchKey(ExternalData::ibanFormats),
                                                false);
    PreferencesUpdatesViewController pane(services());
    pane.show();
    FakeEntity &formats = entities[ExternalData::ibanFormats];
    QPushButton *button = pane.downloadButton(ExternalData::ibanFormats);
    QTest::mouseClick(button, Qt::LeftButton);
    ASSERT_EQ(formats.completions.size(), 1u);
    // The update fetches the server's list itself.
    EXPECT_FALSE(formats.listEntries.front());
    EXPECT_FALSE(button->isEnabled());
    // A disabled button swallows the click, so the running update is not started a second time.
    QTest::mouseClick(button, Qt::LeftButton);
    EXPECT_EQ(formats.completions.size(), 1u);

    // No error means success: the button comes back and no alert appears. The fake's status never
    // changes in this test, so it is the completion alone that enables the button again.
    formats.completions.front()(std::nullopt);
    EXPECT_TRUE(button->isEnabled());
    EXPECT_TRUE(alerts.isEmpty());

    QTest::mouseClick(button, Qt::LeftButton);
    ASSERT_EQ(formats.completions.size(), 2u);
    // No server within reach: said so, not in the network library's words.
    formats.completions.back()(platform::Error{URLDownloader::networkErrorDomain(),
                                               QNetworkReply::ConnectionRefusedError,
                                               {{u"description"_s, u"Connection refused"_s}}});
    EXPECT_TRUE(button->isEnabled());
    // Stops here on a wrong count, since first() on an empty list is undefined.
    ASSERT_EQ(alerts.size(), 1);
    EXPECT_EQ(alerts.first().style, AlertDescription::Style::critical);
    EXPECT_EQ(alerts.first().informativeText,
              LocalizedStrings::lookup(u"preferences.updates.error.unreachable"_s));
}

TEST_F(PreferencesUpdatesTest, withoutMasterDataTheRowsOfferNoDownload)
{
    // Services without a source of data sets: the pane must still build, show the empty texts and
    // disable its buttons.
    PreferencesUpdatesViewController pane(PreferencesServices{});
    EXPECT_FALSE(pane.downloadButton(ExternalData::postalCodes)->isEnabled());
    EXPECT_EQ(pane.subtitleLabel(ExternalData::postalCodes)->text(),
              LocalizedStrings::preferencesUpdatesBankDataPostalCodesEmptyDetails());
    EXPECT_FALSE(pane.checkUpdatesButton()->isEnabled());
}

} // namespace
} // namespace tarnwick
