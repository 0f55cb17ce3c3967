#include <support/rules/formerfixture.h>
#include "wizardfixture.h"

#include <importwizard/formeredition/qz1importer.h>
#include <importwizard/formeredition/qz1router.h>
#include <importwizard/loadoldscenes.h>
#include <model/address.h>
#include <model/basepayment.h>
#include <model/debitaccount.h>
#include <model/documentmodel.h>
#include <model/entityinfo.h>
#include <model/organisingentities.h>
#include <model/paymentinstruction.h>
#include <platform/store/objectcontext.h>
#include <platform/store/persistentstore.h>
#include <resources/localizedstrings.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QThreadPool>
#include <QTimeZone>

#include <gtest/gtest.h>
#include <sqlite3.h>

using namespace Qt::StringLiterals;

namespace tarnwick::test {
namespace {

QString package(const QString &name)
{
    return QStringLiteral(KEYED_ARCHIVE_FIXTURES "/packages/") + name;
}

// The wizard with stand-ins for the file choice and the account review, which remove the
// account named `removedAccount` before going on.
class FormerImport : public ::testing::Test {
protected:
    void SetUp() override
    {
        registerLoadOldScenes();
        previousEnvironment = ImportEnvironment::shared();
        ImportEnvironment::setShared(recorder.environment());
        navigation.setTransitionDuration(0);
        navigation.setRootController(std::make_unique<StandInScreen>(u"source"_s));
        navigation.show();
        QZ1Router::setSharedFileChoicePresenter(
            [this](QZ1Router &shown, const QZ1Router::FileChoice &choice) {
                fileChoice = choice;
                shown.show(std::make_unique<StandInScreen>(u"files"_s), Replacing::No);
            });
        QZ1Importer::setSharedReviewPresenter([this](QZ1Importer &importer,
                                                     std::shared_ptr<AccountReviewInput> input) {
            if (ImporterDelegate *delegate = importer.delegate())
                delegate->show(std::make_unique<StandInScreen>(u"review"_s), Replacing::Yes, {});
            reviewed = input;
            for (const AccountReviewItem &item : std::as_const(input->items))
                reviewedNames.append(item.acc->name().value_or(QString()));
            input->items.removeIf([&](const AccountReviewItem &item) {
                if (item.acc->name() != removedAccount)
                    return false;
                input->context->deleteObject(item.acc);
                return true;
            });
            ASSERT_TRUE(input->context->save());
            if (failNextSave)
                input->context->store().failNextCommit(SQLITE_FULL);
            // The user goes on once the review is on screen.
            std::weak_ptr<Importer> weak = importer.weak_from_this();
            auto goOn = [weak] {
                if (const std::shared_ptr<Importer> running = weak.lock())
                    running->accountsListDidContinue(nullptr);
            };
            if (navigation.isTransitioning())
                QObject::connect(&navigation, &NavigationViewController::transitionFinished,
                                 &navigation, goOn, Qt::SingleShotConnection);
            else
                QMetaObject::invokeMethod(&navigation, goOn, Qt::QueuedConnection);
        });
        router = std::make_unique<QZ1Router>(&navigation);
        router->start();
        settle();
        ASSERT_TRUE(folder.isValid());
        newPath = folder.filePath(u"Neu.tarnwick2"_s);
    }

    void TearDown() override
    {
        router.reset();
        QThreadPool::globalInstance()->waitForDone();
        QZ1Router::setSharedFileChoicePresenter({});
        QZ1Importer::setSharedReviewPresenter({});
        ImportEnvironment::setShared(previousEnvironment);
    }

    void settle()
    {
        QSignalSpy finished(&navigation, &NavigationViewController::transitionFinished);
        while (navigation.isTransitioning()) {
            if (!finished.wait(5000))
                return;
        }
    }

    void importFrom(const QString &oldPath)
    {
        router->loadOldFilesViewController(nullptr, QUrl::fromLocalFile(oldPath),
                                           QUrl::fromLocalFile(newPath));
        recorder.waitFor([this] { return !recorder.events.isEmpty(); });
    }

    FormerFixture fixture;
    ImportEnvironment previousEnvironment;
    Recorder recorder;
    NavigationViewController navigation;
    std::unique_ptr<QZ1Router> router;
    QTemporaryDir folder;
    QString newPath;
    std::optional<QZ1Router::FileChoice> fileChoice;
    std::shared_ptr<AccountReviewInput> reviewed;
    QStringList reviewedNames;
    QString removedAccount = u"Removed"_s;
    bool failNextSave = false;
};

TEST_F(FormerImport, RouterOffersFormerDocumentsAndChecksThePath)
{
    ASSERT_TRUE(fileChoice);
    EXPECT_EQ(fileChoice->extensions, QStringList{u"tarnwick"_s});
    EXPECT_EQ(fileChoice->title, LocalizedStrings::loadOldConvertTitle());
    EXPECT_EQ(router->windowPrefix(), LocalizedStrings::loadOldWindowTitleQz());
    EXPECT_EQ(navigation.topController()->objectName(), u"files"_s);

    EXPECT_EQ(router->validateOldFile(QUrl::fromLocalFile(folder.filePath(u"missing"_s))),
              LocalizedStrings::loadOldConvertErrorOldFile());
    EXPECT_EQ(router->validateOldFile(QUrl::fromLocalFile(package(u"import.tarnwick"_s))),
              std::nullopt);
    const QString link = folder.filePath(u"link.tarnwick"_s);
    ASSERT_TRUE(QFile::link(folder.filePath(u"gone"_s), link));
    EXPECT_EQ(router->validateOldFile(QUrl::fromLocalFile(link)), std::nullopt);
}

TEST_F(FormerImport, PackageBecomesADocumentOfWhatTheReviewKept)
{
    importFrom(package(u"import.tarnwick"_s));
    ASSERT_EQ(recorder.events,
              (QStringList{u"open "_s + newPath + u" shown"_s, u"report"_s, u"close"_s}));
    // Every record that did not come over is named with its reason.
    using Kind = ImportReport::Kind;
    const auto leftOut = ImportReport::Outcome::leftOut;
    const QList<ImportReport::Entry> &reported = recorder.reported;
    EXPECT_EQ(reported.size(), 13);
    const struct {
        Kind kind;
        QString record;
        QString reasonKey;
    } expected[] = {
        {Kind::debitAccount, u"Inactive, LI21088100002324013AA"_s,
         u"load_old.report.reason.inactive"_s},
        {Kind::recipient, u"Vorlage 9, Zürich"_s, u"load_old.report.reason.inactive"_s},
        {Kind::recipient, u"Vorlage 3, Zürich, AT611904300234573201"_s,
         u"load_old.report.reason.unsupported_recipient"_s},
        {Kind::payment, u"Empfänger 6, 123.51 CHF, 2023-11-20"_s,
         u"load_old.report.reason.account_not_kept"_s},
        {Kind::payment, u"Empfänger 5, 123.5 CHF, 2023-11-19"_s,
         u"load_old.report.reason.inactive"_s},
        {Kind::payment, u"Empfänger 9, 123.54 CHF, 2023-11-23"_s,
         u"load_old.report.reason.order_missing"_s},
    };
    for (const auto &entry : expected)
        EXPECT_TRUE(reports(reported, entry.kind, leftOut, entry.record, entry.reasonKey))
            << entry.record.toStdString();
    // The second address lines have no field in the new addresses: the report keeps them.
    const auto secondLine = [](const char *field, const QString &line) {
        return LocalizedStrings::format(
            u"load_old.report.reason.second_address_line"_s,
            {LocalizedStrings::lookup(QString::fromLatin1(field)), line});
    };
    const auto changed = ImportReport::Outcome::changed;
    EXPECT_TRUE(reported.contains(
        ImportReport::Entry{Kind::debitAccount, changed, u"Kept, "_s + u"CH9300762011623852957"_s,
                            secondLine("load_old.report.field.owner_address", u"c/o Hauswart"_s)}));
    EXPECT_TRUE(reported.contains(ImportReport::Entry{
        Kind::payment, changed, u"Empfänger 2, 123.47 CHF, 2023-11-16"_s,
        secondLine("load_old.report.field.recipient_address", u"Postfach 12"_s)}));
    reviewedNames.sort();
    EXPECT_EQ(reviewedNames, (QStringList{u"Kept"_s, u"Removed"_s}));

    auto store = platform::PersistentStore::open(newPath, documentModel());
    ASSERT_TRUE(store);
    auto context = platform::ObjectContext::create(*store);
    ASSERT_TRUE(context);
    auto fetch = [&](const platform::FetchRequest &request) {
        auto objects = (*context)->fetch(request);
        EXPECT_TRUE(objects);
        return objects ? *objects : QList<platform::ManagedObject *>();
    };

    const auto accounts = fetch(DebitAccount::fetchRequest());
    ASSERT_EQ(accounts.size(), 1);
    auto *account = dynamic_cast<DebitAccount *>(accounts.first());
    EXPECT_EQ(account->name(), u"Kept"_s);
    ASSERT_NE(account->address(), nullptr);
    EXPECT_EQ(account->address()->name(), u"Anna Muster-Beispiel, Genossenschaft für "_s
                                          u"gemeinnützigen Wohnungsbau Nordwestschweiz"_s);
    EXPECT_EQ(account->fileTemplate(), u"Zahlung ${DAY}.${MONTH}.${YEAR}.xml"_s);
    EXPECT_EQ(account->oldVersionData(), nullptr);
    EXPECT_TRUE(fetch(OldVersionDebitData::fetchRequest()).isEmpty());

    // ESR, red slip, cheque, clearing and SEPA bank recipients (all in euros); not cash, postal,
    // IPI or inactive ones.
    QList<qint32> templateTypes;
    for (platform::ManagedObject *object : fetch(PaymentTemplate::fetchRequest()))
        templateTypes.append(dynamic_cast<PaymentTemplate *>(object)->rawType());
    std::sort(templateTypes.begin(), templateTypes.end());
    EXPECT_EQ(templateTypes, (QList<qint32>{1, 3, 5, 8, 22}));

    // Payments 1 and 2 without order (2 inactive), and 3 through order 1.
    QStringList payments;
    for (platform::ManagedObject *object : fetch(Payment::fetchRequest())) {
        auto *payment = dynamic_cast<Payment *>(object);
        if (payment->accountingCreditID() == u"K-2"_s) {
            EXPECT_EQ(payment->message(),
                      u"eins\nzwei\ndrei\nvier "_s + QString(40, u'L') + u"\nfünf"_s);
        }
        payments.append(payment->accountingCreditID().value_or(QString()) +
                        (payment->isActive() ? u""_s : u" inactive"_s) +
                        (payment->paymentGroup() ? u" ordered"_s : u""_s));
        EXPECT_EQ(payment->debitAccount(), account);
        // The store's observer stamps changed objects only: the copied dates stay.
        ASSERT_TRUE(payment->info());
        EXPECT_EQ(payment->info()->modificationDate(),
                  QDateTime::fromSecsSinceEpoch(1700000060, QTimeZone::utc()));
        EXPECT_EQ(payment->info()->modificationUser(), u"anna"_s);
    }
    payments.sort();
    EXPECT_EQ(payments, (QStringList{u"K-1"_s, u"K-2 inactive"_s, u"K-3 ordered"_s}));

    const auto orders = fetch(PaymentInstruction::fetchRequest());
    ASSERT_EQ(orders.size(), 1);
    auto *order = dynamic_cast<PaymentInstruction *>(orders.first());
    EXPECT_EQ(order->payments().size(), 1);
    EXPECT_EQ(order->creationDate(), QDateTime::fromSecsSinceEpoch(1700000000, QTimeZone::utc()));
    EXPECT_TRUE(order->inArchive());
    EXPECT_EQ(order->path(), u"/tmp/export/order.xml"_s);
}

TEST_F(FormerImport, PlainFileShowsTheReadersErrorAndGoesBack)
{
    importFrom(package(u"plainfile.tarnwick"_s));
    ASSERT_EQ(recorder.alerts.size(), 1);
    EXPECT_EQ(recorder.alerts.first().messageText, u"The document is not a folder."_s);
    recorder.waitFor([this] { return navigation.topController()->objectName() == u"files"_s; });
    EXPECT_EQ(navigation.topController()->objectName(), u"files"_s);
    EXPECT_FALSE(QFileInfo::exists(newPath));
    EXPECT_TRUE(reviewedNames.isEmpty());
}

TEST_F(FormerImport, FailedSaveEndsTheImportWithoutADocument)
{
    failNextSave = true;
    importFrom(package(u"import.tarnwick"_s));
    ASSERT_EQ(recorder.alerts.size(), 1);
    EXPECT_FALSE(recorder.events.join(u'\n').contains(u"open"_s));
    EXPECT_FALSE(QFileInfo::exists(newPath));
}

} // namespace
} // namespace tarnwick::test
