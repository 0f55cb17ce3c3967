#include "wizardfixture.h"
#include <support/rules/zrbfixture.h>

#include <import/importcontainer.h>
#include <importwizard/zrb/zrbimporter.h>
#include <importwizard/zrb/zrbrouter.h>
#include <model/basepayment.h>
#include <model/debitaccount.h>
#include <model/organisingentities.h>
#include <model/paymentinstruction.h>
#include <platform/clock.h>
#include <resources/localizedstrings.h>

#include <QFile>
#include <QTemporaryDir>
#include <QTimer>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace tarnwick::test {
namespace {

/// Stands in for the accounts list: removes the accounts of the given old numbers, then goes on
/// with the rest, as a user would.
class FakeReview final : public ZRBAccountsReview {
public:
    void review(std::shared_ptr<platform::PersistentStore> store, const QList<Entry> &entries,
                Finish finish) override
    {
        reviewed = entries.size();
        auto created = platform::ObjectContext::create(store);
        ASSERT_TRUE(created);
        platform::ObjectContext &context = **created;
        QList<platform::ObjectId> kept;
        for (const Entry &entry : entries) {
            auto *account = dynamic_cast<DebitAccount *>(*context.existingObject(entry.account));
            ASSERT_NE(account, nullptr);
            if (removing.contains(account->oldVersionData()->accountID().value_or(QString())))
                context.deleteObject(account);
            else
                kept.append(entry.account);
        }
        ASSERT_TRUE(context.save());
        if (beforeContinuing)
            beforeContinuing();
        QTimer::singleShot(0, [finish, kept] { finish(kept); });
    }

    QStringList removing;
    std::function<void()> beforeContinuing;
    qsizetype reviewed = -1;
};

QDateTime pinnedNow()
{
    return QDateTime(QDate(2025, 1, 31), QTime(14, 25));
}

QByteArray day(int dayOfMonth)
{
    return QDate(2025, 1, dayOfMonth).toString(u"yyyyMMdd"_s).toLatin1();
}

class ZRBImporterTest : public ::testing::Test {
protected:
    ZRBImporterTest()
    {
        platform::Clock::pinNow(pinnedNow());
        EXPECT_TRUE(
            writeBytes(source.filePath(u"QBLAST.DBF"_s),
                       zrbTable(zrbAccountColumns(),
                                {{{"KONTO", "1001"}, {"BEZEICHNER", "Haupt"}, {"WAEHRUNG", "CHF"}},
                                 {{"KONTO", "1002"}, {"BEZEICHNER", "Neben"}},
                                 {{"KONTO", "1003"}, {"deleted", "*"}}})));
        EXPECT_TRUE(writeBytes(
            source.filePath(u"qbopen.dbf"_s),
            zrbTable(zrbPaymentColumns(),
                     {{{"LASTKONTO", "1001"},
                       {"ZA", "r"},
                       {"TERMIN", day(30)},
                       {"BETRAG", "10"},
                       {"KATEGORIE", "2"}},
                      {{"LASTKONTO", "1001"}, {"ZA", "r"}, {"TERMIN", day(30)}, {"BETRAG", "20"}},
                      {{"LASTKONTO", "1001"}, {"ZA", "r"}, {"TERMIN", day(31)}},
                      {{"LASTKONTO", "1001"}, {"TERMIN", day(30)}},
                      {{"LASTKONTO", "1001"}, {"ZA", "r"}, {"deleted", "*"}},
                      {{"LASTKONTO", "1002"}, {"ZA", "r"}, {"TERMIN", day(30)}}})));
        EXPECT_TRUE(
            writeBytes(source.filePath(u"qbarchiv.dbf"_s),
                       zrbTable(zrbPaymentColumns(),
                                {{{"LASTKONTO", "1001"}, {"ZA", "b"}, {"TERMIN", day(28)}},
                                 {{"LASTKONTO", "1002"}, {"ZA", "b"}, {"TERMIN", day(28)}}})));
        EXPECT_TRUE(writeBytes(source.filePath(u"categories.xml"_s),
                               R"(<categories><category id="1" name="Haushalt">)"
                               R"(<category id="2" name="Miete"/></category></categories>)"));
        review->removing = {u"1002"_s};
    }

    ~ZRBImporterTest() override { platform::Clock::pinNow(std::nullopt); }

    std::shared_ptr<ZRBImporter> run()
    {
        auto importer = std::make_shared<ZRBImporter>(
            Importer::Files{QUrl::fromLocalFile(source.path()), QUrl::fromLocalFile(destination)},
            review, ZRBPaymentSerialization::TemplateMatcher());
        importer->setEnvironment(wizard.recorder.environment());
        wizard.router->setImporter(importer);
        EXPECT_TRUE(wizard.recorder.waitFor([&] {
            return wizard.recorder.events.contains(u"close"_s) ||
                   wizard.recorder.events.filter(u"alert"_s).size() > 0;
        }));
        return importer;
    }

    QList<platform::ManagedObject *> fetchAll(ZRBImporter &importer,
                                              const platform::FetchRequest &request)
    {
        if (!context)
            context =
                *platform::ObjectContext::create(importer.container()->persistentStores().first());
        auto fetched = context->fetch(request);
        EXPECT_TRUE(fetched);
        return fetched ? *fetched : QList<platform::ManagedObject *>();
    }

    ZRBMasterData masterData;
    QTemporaryDir source;
    QTemporaryDir target;
    QString destination = target.filePath(u"ZRB.tarnwick2"_s);
    std::shared_ptr<FakeReview> review = std::make_shared<FakeReview>();
    Wizard wizard;
    std::unique_ptr<platform::ObjectContext> context;
};

TEST_F(ZRBImporterTest, ImportsKeptAccountsPaymentsTagsAndOrdersForPastDates)
{
    const auto importer = run();
    EXPECT_EQ(wizard.recorder.events,
              QStringList({u"open "_s + destination + u" shown"_s, u"report"_s, u"close"_s}));
    // The payments of the account the review removed, the one without type code and those
    // without amount are each named with their reason.
    const QList<ImportReport::Entry> &reported = wizard.recorder.reported;
    EXPECT_EQ(reported.size(), 5);
    const auto leftOut = ImportReport::Outcome::leftOut;
    const auto changed = ImportReport::Outcome::changed;
    const auto kind = ImportReport::Kind::payment;
    const QString notKept = u"load_old.report.reason.account_not_kept"_s;
    EXPECT_TRUE(reports(reported, kind, leftOut, u"2025-01-30"_s, notKept));
    EXPECT_TRUE(reports(reported, kind, leftOut, u"2025-01-28"_s, notKept));
    EXPECT_TRUE(
        reports(reported, kind, leftOut, u"2025-01-30"_s, u"load_old.report.reason.no_type"_s));
    EXPECT_TRUE(reports(reported, kind, changed, u"2025-01-31"_s,
                        u"load_old.report.reason.amount_unreadable"_s));
    EXPECT_EQ(review->reviewed, 2);
    EXPECT_EQ(importer->validAccounts(), QStringList{u"1001"_s});

    const auto payments = fetchAll(*importer, Payment::fetchRequest());
    ASSERT_EQ(payments.size(), 4);
    for (platform::ManagedObject *object : payments) {
        const auto *payment = static_cast<Payment *>(object);
        ASSERT_NE(payment->debitAccount(), nullptr);
        EXPECT_EQ(payment->debitAccount()->name(), u"Haupt"_s);
    }
    const auto orders = fetchAll(*importer, PaymentInstruction::fetchRequest());
    QList<QDate> orderDates;
    for (platform::ManagedObject *object : orders)
        orderDates.append(
            static_cast<PaymentInstruction *>(object)->creationDate()->toLocalTime().date());
    std::sort(orderDates.begin(), orderDates.end());
    EXPECT_EQ(orderDates, (QList<QDate>{QDate(2025, 1, 28), QDate(2025, 1, 30)}));
    for (platform::ManagedObject *object : payments) {
        const auto *payment = static_cast<Payment *>(object);
        EXPECT_EQ(payment->paymentGroup() == nullptr,
                  payment->executionDate()->toLocalTime().date() == QDate(2025, 1, 31));
    }

    QStringList tagNames;
    for (platform::ManagedObject *object : fetchAll(*importer, Tag::fetchRequest()))
        tagNames.append(static_cast<Tag *>(object)->stringValue().value_or(QString()));
    tagNames.sort();
    EXPECT_EQ(tagNames, (QStringList{u"Haushalt"_s, u"Haushalt: Miete"_s}));
    EXPECT_TRUE(fetchAll(*importer, OldVersionDebitData::fetchRequest()).isEmpty());
    EXPECT_TRUE(QFile::exists(destination));
}

TEST_F(ZRBImporterTest, BringsMessagesOverFromTheMemoFile)
{
    // FoxPro keeps long messages in "QBOPEN.FPT": 64-byte blocks, the text in block 8.
    std::vector<testing::DbaseWriter::Column> columns = zrbPaymentColumns();
    for (auto &column : columns) {
        if (column.name == "GRUND") {
            column.type = 'M';
            column.length = 10;
        }
    }
    ASSERT_TRUE(writeBytes(source.filePath(u"qbopen.dbf"_s), zrbTable(columns,
                                                                      {{{"LASTKONTO", "1001"},
                                                                        {"ZA", "r"},
                                                                        {"TERMIN", day(31)},
                                                                        {"BETRAG", "10"},
                                                                        {"GRUND", "8"}}},
                                                                      0xF5)));
    const QByteArray text = "Rechnung 4711";
    QByteArray memo(512, '\0');
    memo[7] = 0x40;
    memo +=
        QByteArray::fromHex("00000001") + char(0) + char(0) + char(0) + char(text.size()) + text;
    ASSERT_TRUE(writeBytes(source.filePath(u"QBOPEN.FPT"_s), memo));

    const auto importer = run();
    QStringList messages;
    for (platform::ManagedObject *object : fetchAll(*importer, Payment::fetchRequest()))
        messages.append(static_cast<Payment *>(object)->message().value_or(QString()));
    EXPECT_TRUE(messages.contains(u"Rechnung 4711"_s)) << messages.join(u" | "_s).toStdString();
}

TEST_F(ZRBImporterTest, AFolderWithoutCategoryFileImportsUntaggedAndSaysSo)
{
    ASSERT_TRUE(QFile::remove(source.filePath(u"categories.xml"_s)));
    const auto importer = run();
    EXPECT_EQ(wizard.recorder.events,
              QStringList({u"open "_s + destination + u" shown"_s, u"report"_s, u"close"_s}));
    EXPECT_TRUE(wizard.recorder.reported.contains(ImportReport::Entry{
        ImportReport::Kind::record, ImportReport::Outcome::leftOut, u"categories.xml"_s,
        LocalizedStrings::lookup(u"load_old.report.reason.no_categories"_s)}));
    EXPECT_EQ(fetchAll(*importer, Payment::fetchRequest()).size(), 4);
    EXPECT_TRUE(fetchAll(*importer, Tag::fetchRequest()).isEmpty());
}

TEST_F(ZRBImporterTest, StopsWhenATableWentMissingAfterTheCheck)
{
    review->beforeContinuing = [this] {
        ASSERT_TRUE(QFile::remove(source.filePath(u"qbarchiv.dbf"_s)));
    };
    run();
    ASSERT_EQ(wizard.recorder.events.size(), 1);
    EXPECT_TRUE(wizard.recorder.events.first().startsWith(u"alert"_s));
    EXPECT_FALSE(QFile::exists(destination));
}

TEST(ZRBRouterTest, ValidatesTheChosenFolder)
{
    QTemporaryDir folder;
    NavigationViewController navigation;
    ZRBRouter router(&navigation, nullptr, {});
    EXPECT_EQ(router.validateOldFile(QUrl::fromLocalFile(folder.filePath(u"nothing"_s))),
              LocalizedStrings::loadOldConvertErrorZrbFile());
    EXPECT_EQ(router.validateOldFile(QUrl::fromLocalFile(folder.path())),
              LocalizedStrings::loadOldConvertErrorInvalidZrbDir());
    for (const QString &name : {u"qblast.dbf"_s, u"QBOPEN.DBF"_s, u"qbarchiv.dbf"_s})
        ASSERT_TRUE(writeBytes(folder.filePath(name), "x"));
    EXPECT_EQ(router.validateOldFile(QUrl::fromLocalFile(folder.path())), std::nullopt);
    EXPECT_EQ(router.windowPrefix(), LocalizedStrings::loadOldWindowTitleZrb());
}

} // namespace
} // namespace tarnwick::test
