#include "wizardfixture.h"

#include <import/importcontainer.h>
#include <importwizard/loadoldprogressviewcontroller.h>
#include <model/basepayment.h>
#include <model/debitaccount.h>
#include <model/documentmodel.h>
#include <model/organisingentities.h>
#include <platform/store/objectcontext.h>
#include <platform/store/persistentstore.h>
#include <resources/localizedstrings.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QThreadPool>

#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/resource.h>

#include <atomic>
#include <csignal>

using namespace Qt::StringLiterals;

namespace tarnwick::test {
namespace {

using platform::ObjectContext;

QByteArray readFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

QStringList filesIn(const QTemporaryDir &folder)
{
    return QDir(folder.path()).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot);
}

/// The written document, read with SQLite itself.
class Database {
public:
    explicit Database(const QString &path)
    {
        sqlite3_open_v2(QFile::encodeName(path).constData(), &m_handle, SQLITE_OPEN_READONLY,
                        nullptr);
    }
    ~Database() { sqlite3_close(m_handle); }

    QString text(const char *sql) const
    {
        sqlite3_stmt *statement = nullptr;
        QString value = u"<no answer>"_s;
        if (sqlite3_prepare_v2(m_handle, sql, -1, &statement, nullptr) == SQLITE_OK &&
            sqlite3_step(statement) == SQLITE_ROW)
            value = QString::fromUtf8(
                reinterpret_cast<const char *>(sqlite3_column_text(statement, 0)));
        sqlite3_finalize(statement);
        return value;
    }

private:
    sqlite3 *m_handle = nullptr;
};

std::unique_ptr<ObjectContext> contextOf(const Importer &importer)
{
    auto context = ObjectContext::create(importer.container()->persistentStores().first());
    return context ? std::move(*context) : nullptr;
}

void insertAccountWithOldData(ObjectContext &context)
{
    auto *account = context.insert<DebitAccount>(u"DebitAccount"_s);
    account->setName(u"Salaries"_s);
    OldVersionDebitData *old = OldVersionDebitData::create(context);
    old->setAccountID(u"4711"_s);
    account->setOldVersionData(old);
}

qsizetype countOf(const Importer &importer, const platform::FetchRequest &request)
{
    auto context = contextOf(importer);
    auto counted = context->count(request);
    return counted ? *counted : -1;
}

// Two background steps, each in a context of its own, the second seeing what the first saved;
// then the last step's removal and the hand-over to the main thread.
void convertInTwoSteps(TestImporter &importer)
{
    importer.performWithProgress(
        u"Reading accounts"_s, Replacing::No, [&importer](ObjectContext &context) {
            insertAccountWithOldData(context);
            EXPECT_TRUE(context.save().has_value());
            importer.onMainQueue([&importer] {
                importer.performWithProgress(
                    u"Converting payments"_s, Replacing::No, [&importer](ObjectContext &second) {
                        auto accounts = second.fetch(DebitAccount::fetchRequest());
                        ASSERT_TRUE(accounts && accounts->size() == 1);
                        for (int i = 0; i < 2; ++i)
                            Payment::insertNew(second)->setDebitAccount(
                                static_cast<DebitAccount *>(accounts->first()));
                        EXPECT_TRUE(second.save().has_value());
                        if (importer.removeOldVersionDebitData(second))
                            importer.onMainQueue([&importer] { importer.migrateAndOpen(); });
                    });
            });
        });
}

TEST(Importer, WritesTheConvertedStoreOverTheChosenFileAndOpensIt)
{
    QTemporaryDir folder;
    const QString path = folder.filePath(u"Taken over.tarnwick2"_s);
    writeFile(path, "the file the user chose to replace");
    // A journal left by the replaced document must not be rolled into the new one.
    writeFile(path + u"-journal"_s, QByteArray(512, 'j'));
    Wizard wizard;
    auto importer = wizard.makeImporter(path);
    importer->firstStep = convertInTwoSteps;

    wizard.router->setImporter(importer);

    ASSERT_TRUE(wizard.recorder.waitFor([&] { return !wizard.recorder.events.isEmpty(); }));
    EXPECT_EQ(wizard.recorder.events, QStringList({u"open "_s + path + u" shown"_s, u"close"_s}));
    // The steps shared one progress screen above the file screen.
    wizard.settle();
    ASSERT_EQ(wizard.navigation->controllers().size(), 2);
    EXPECT_EQ(wizard.statusText(), u"Converting payments"_s);

    const Database written(path);
    EXPECT_EQ(written.text("SELECT COUNT(*) FROM DebitAccount"), u"1"_s);
    EXPECT_EQ(written.text("SELECT COUNT(*) FROM BasePayment"), u"2"_s);
    EXPECT_EQ(written.text("SELECT COUNT(*) FROM OldVersionDebitData"), u"0"_s);
    EXPECT_EQ(written.text("PRAGMA journal_mode"), u"delete"_s);
    EXPECT_EQ(filesIn(folder), QStringList{u"Taken over.tarnwick2"_s});
}

TEST(Importer, FailedWriteLeavesTheChosenFileAsItWasAndClosesTheWizard)
{
    QTemporaryDir folder;
    const QString path = folder.filePath(u"Taken over.tarnwick2"_s);
    const QByteArray original(4096, 'o');
    writeFile(path, original);
    Wizard wizard;
    auto importer = wizard.makeImporter(path);
    importer->setDelegate(wizard.router.get());
    importer->createContainer({});
    auto context = contextOf(*importer);
    Payment::insertNew(*context)->setMessage(QString(300000, u'm'));
    ASSERT_TRUE(context->save().has_value());

    // A file-size limit below the new document's size stands in for a full disk.
    rlimit previous{};
    getrlimit(RLIMIT_FSIZE, &previous);
    const auto previousHandler = std::signal(SIGXFSZ, SIG_IGN);
    const rlimit small{65536, previous.rlim_max};
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    importer->migrateAndOpen();
    setrlimit(RLIMIT_FSIZE, &previous);
    std::signal(SIGXFSZ, previousHandler);

    EXPECT_EQ(wizard.recorder.events,
              QStringList({u"alert "_s + LocalizedStrings::errorsErrorWriteDb(), u"close"_s}));
    ASSERT_EQ(wizard.recorder.alerts.size(), 1);
    EXPECT_EQ(wizard.recorder.alerts.first().informativeText, QDir::toNativeSeparators(path));
    EXPECT_EQ(readFile(path), original);
    EXPECT_EQ(filesIn(folder), QStringList{u"Taken over.tarnwick2"_s});
}

TEST(Importer, OpeningErrorIsShownAfterTheWizardHasClosed)
{
    QTemporaryDir folder;
    const QString path = folder.filePath(u"new.tarnwick2"_s);
    Wizard wizard;
    wizard.recorder.openingError = ImportError{u"Cannot open"_s, {}};
    auto importer = wizard.makeImporter(path);
    importer->createContainer({});

    importer->migrateAndOpen();

    EXPECT_EQ(wizard.recorder.events,
              QStringList({u"open "_s + path + u" shown"_s, u"close"_s, u"alert Cannot open"_s}));
}

TEST(Importer, ContainerWithoutStoreEndsTheLastStepWithAnAlert)
{
    QTemporaryDir folder;
    const QString path = folder.filePath(u"new.tarnwick2"_s);
    Wizard wizard;
    auto importer = wizard.makeImporter(path);
    importer->setContainer(std::make_unique<ImportContainer>(documentModel()));

    importer->migrateAndOpen();
    ASSERT_TRUE(wizard.recorder.waitFor([&] { return !wizard.recorder.events.isEmpty(); }));

    // Left waiting on the progress screen, the user would never learn that nothing came.
    EXPECT_EQ(wizard.recorder.events,
              QStringList{u"alert "_s + LocalizedStrings::errorsUnexpected()});
    EXPECT_FALSE(QFile::exists(path));
}

TEST(Importer, RemovesOldAccountDataAndSavesTheContext)
{
    Wizard wizard;
    auto importer = wizard.makeImporter();
    importer->createContainer({});
    auto context = contextOf(*importer);
    insertAccountWithOldData(*context);
    ASSERT_TRUE(context->save().has_value());
    Tag::insertNew(*context)->setStringValue(u"unsaved"_s);

    EXPECT_TRUE(importer->removeOldVersionDebitData(*context).has_value());

    EXPECT_FALSE(context->hasChanges());
    EXPECT_EQ(countOf(*importer, OldVersionDebitData::fetchRequest()), 0);
    EXPECT_EQ(countOf(*importer, Tag::fetchRequest()), 1);
    QCoreApplication::processEvents();
    EXPECT_TRUE(wizard.recorder.events.isEmpty());
}

TEST(Importer, FailedRemovalOfOldAccountDataIsReportedAndStepsBack)
{
    Wizard wizard;
    auto importer = wizard.makeImporter();
    importer->setDelegate(wizard.router.get());
    importer->createContainer({});
    importer->runWithProgress(u"Finishing"_s, Replacing::No, [] {});
    wizard.settle();
    auto context = contextOf(*importer);
    insertAccountWithOldData(*context);
    ASSERT_TRUE(context->save().has_value());
    importer->container()->persistentStores().first()->failNextCommit(SQLITE_IOERR);

    EXPECT_FALSE(importer->removeOldVersionDebitData(*context).has_value());

    ASSERT_TRUE(wizard.recorder.waitFor([&] { return !wizard.recorder.events.isEmpty(); }));
    wizard.settle();
    EXPECT_EQ(wizard.recorder.events,
              QStringList{u"alert "_s + LocalizedStrings::errorsErrorWriteDb()});
    EXPECT_EQ(wizard.navigation->controllers().size(), 1);
    EXPECT_EQ(countOf(*importer, OldVersionDebitData::fetchRequest()), 1);
}

TEST(Importer, FailingFirstStepAlertsOnceAndReturnsToTheFileScreen)
{
    Wizard wizard;
    auto importer = wizard.makeImporter();
    importer->firstStep = [](TestImporter &self) {
        self.showError(ImportError{u"Broken file"_s, u"It ends too early."_s});
    };

    wizard.router->setImporter(importer);

    ASSERT_TRUE(wizard.recorder.waitFor([&] { return !wizard.recorder.events.isEmpty(); }));
    wizard.settle();
    QCoreApplication::processEvents();
    EXPECT_EQ(wizard.recorder.events, QStringList{u"alert Broken file"_s});
    EXPECT_EQ(
        wizard.recorder.alerts.first(),
        (AlertDescription{
            u"Broken file"_s, u"It ends too early."_s, AlertDescription::Style::warning, {}}));
    ASSERT_EQ(wizard.navigation->controllers().size(), 1);
    EXPECT_EQ(wizard.navigation->topController()->objectName(), u"files"_s);
}

TEST(Importer, ReleasedImporterRunsNoQueuedStepAndShowsNoAlert)
{
    Wizard wizard;
    auto importer = wizard.makeImporter();
    importer->setDelegate(wizard.router.get());
    importer->createContainer({});
    std::atomic<bool> ran = false;

    importer->performWithProgress(u"Step"_s, Replacing::No,
                                  [&ran](ObjectContext &) { ran = true; });
    importer->showError(ImportError{u"Late"_s, {}});
    importer.reset();
    wizard.settle();
    QThreadPool::globalInstance()->waitForDone();
    QCoreApplication::processEvents();

    EXPECT_FALSE(ran);
    EXPECT_TRUE(wizard.recorder.events.isEmpty());
}

TEST(Importer, ConsecutiveStepsKeepOneProgressScreenAndChangeItsText)
{
    Wizard wizard;
    auto importer = wizard.makeImporter();
    wizard.router->setImporter(importer);
    wizard.settle();
    int actions = 0;

    importer->runWithProgress(u"First"_s, Replacing::No, [&actions] { ++actions; });
    importer->runWithProgress(u"Second"_s, Replacing::No, [&actions] { ++actions; });
    wizard.settle();

    EXPECT_EQ(actions, 2);
    EXPECT_EQ(wizard.navigation->controllers().size(), 2);
    EXPECT_EQ(wizard.statusText(), u"Second"_s);
}

TEST(Importer, ContinuingAfterTheReviewReplacesItByAProgressScreen)
{
    Wizard wizard;
    auto importer = wizard.makeImporter();
    importer->setDelegate(wizard.router.get());
    wizard.router->show(std::make_unique<StandInScreen>(u"review"_s), Replacing::No);
    wizard.settle();
    const std::shared_ptr<int> conversions = importer->conversions;
    const std::weak_ptr<TestImporter> watched = importer;

    importer->accountsListDidContinue(nullptr);
    importer.reset();
    EXPECT_FALSE(watched.expired());
    wizard.settle();

    EXPECT_EQ(*conversions, 1);
    ASSERT_EQ(wizard.navigation->controllers().size(), 2);
    EXPECT_TRUE(qobject_cast<LoadOldProgressViewController *>(wizard.navigation->topController()));
    EXPECT_EQ(wizard.statusText(), LocalizedStrings::loadOldConvertStatusConvertingRecipients());
}

} // namespace
} // namespace tarnwick::test
