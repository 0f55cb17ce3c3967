/*
 * Drives Document through opening, fetching, saving and failing, with the shell's part played by
 * callbacks that record what they are asked. Calls on the document return their result at once,
 * but part of the answer to a failed write is posted to the event loop, so tests compare the
 * shell's log before and after sendPostedEvents. The order of log entries is therefore as much
 * under test as their content. Failures come from failNextCommit, which makes the store refuse the
 * next commit with a chosen SQLite code, or from files written beforehand with another model.
 * Stores live in a temporary folder that goes with the test.
 */
#include <support/platform/migrationstores.h>

#include <app/document.h>
#include <model/basepayment.h>
#include <model/debitaccount.h>
#include <model/documentmodel.h>
#include <model/entityinfo.h>
#include <model/migrationmanager.h>
#include <model/olddocumentmodels.h>
#include <platform/clock.h>
#include <platform/store/objectcontext.h>
#include <platform/store/persistentstore.h>
#include <resources/localizedstrings.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using namespace tarnwick;
using namespace tarnwick::test;

namespace {

// The shell as a test plays it: every alert, repair, reveal and close lands in one log.
struct Shell {
    QStringList log;
    // Button indexes handed out front first, one per alert. Once the list is empty an alert is
    // answered with 0, so a test needs to fill it just for other answers.
    QList<int> answers;
    // One entry per repair asked for: folder, file name, and the name the damaged file is to get.
    QList<QStringList> repairs;
    // Completion callbacks of repairs that were started. They are kept and not called, so a test
    // decides when and with what result a repair ends.
    QList<DocumentServices::Repaired> running;
    QStringList revealed;
    QStringList alertTexts;
    // Without a value the shell reports that there is no Documents folder.
    std::optional<QString> documents;

    // The callbacks capture this, so the Shell must stay at its address and outlive every Document
    // built from the result.
    DocumentServices services()
    {
        DocumentServices services;
        services.runAlert = [this](const AlertDescription &alert) {
            log.append(u"alert "_s + alert.messageText);
            alertTexts.append(alert.informativeText);
            EXPECT_EQ(alert.style, AlertDescription::Style::informational);
            return answers.isEmpty() ? 0 : answers.takeFirst();
        };
        services.revealFile = [this](const QString &path) {
            log.append(u"reveal"_s);
            revealed.append(path);
        };
        services.repair = [this](const QString &folder, const QString &name,
                                 const QString &corruptName, DocumentServices::Repaired finished) {
            log.append(u"repair"_s);
            repairs.append({folder, name, corruptName});
            running.append(std::move(finished));
        };
        // Reads the member at the time of the call, so a test can set the folder after the
        // document has been created.
        services.documentsFolder = [this] { return documents; };
        return services;
    }
};

QString text(const char *key)
{
    return LocalizedStrings::lookup(QString::fromLatin1(key));
}

class DocumentTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A fatal failure in SetUp makes googletest skip the test body, so no test runs without
        // its folder.
        ASSERT_TRUE(m_folder.isValid());
        m_document = std::make_unique<Document>(m_shell.services());
        // Connected for m_document alone. A test that builds its own Document from the same shell
        // sees no "closed" entry in the log and has to ask isClosed().
        QObject::connect(m_document.get(), &Document::closed, m_document.get(),
                         [this] { m_shell.log.append(u"closed"_s); });
    }

    QString path(const QString &name = u"Konto.sqlite"_s) const { return m_folder.filePath(name); }

    // An open document with one unsaved change.
    void openWithChange(const QString &name = u"Konto.sqlite"_s)
    {
        ASSERT_TRUE(m_document->configurePersistentStore(path(name)).has_value());
        // The insert stays in the context until a write. Without a pending change there would be
        // nothing to commit and so nothing for failNextCommit to refuse.
        m_document->managedObjectContext()
            ->insert<DebitAccount>(u"DebitAccount"_s)
            ->setName(u"Main"_s);
    }

    QTemporaryDir m_folder;
    Shell m_shell;
    // Declared last and so destroyed first, while the folder and the shell its callbacks point to
    // still exist.
    std::unique_ptr<Document> m_document;
};

} // namespace

// Opening must fail without side effects: the error is the document's own, the file keeps its
// bytes, and there is no context. Because a refused open leaves the document unopened, the same
// one can be asked again in the second round.
TEST_F(DocumentTest, RefusesAStoreWithoutAShippedMappingToTheCurrentModel)
{
    writeSmallDocument(path(), documentModelVersion1());
    const QByteArray before = fileBytes(path());
    // Asked once without options and once with an explicit pair. The outcome must be the same, so
    // a caller can't get past the missing mapping by passing options.
    for (const std::optional<Document::StoreOptions> &asked :
         {std::optional<Document::StoreOptions>(),
          std::optional<Document::StoreOptions>({false, true})}) {
        const auto opened = m_document->configurePersistentStore(path(), asked);
        ASSERT_FALSE(opened.has_value());
        EXPECT_EQ(opened.error().domain, u"tarnwick2"_s);
        EXPECT_EQ(opened.error().code, -1);
        // The whole map is compared, so an extra key in the error would fail here as well.
        EXPECT_EQ(opened.error().info, QVariantMap({{Document::recoverySuggestionKey(),
                                                     text("errors.incompatible_db")}}));
        EXPECT_EQ(fileBytes(path()), before);
        EXPECT_EQ(m_document->managedObjectContext(), nullptr);
    }
    // Requested flags are not taken over as given: {false, true} comes back as {true, false}.
    EXPECT_EQ(Document::storeOptions(Document::StoreOptions{false, true}),
              (Document::StoreOptions{true, false}));
}

TEST_F(DocumentTest, OpensAVersionThreeStoreThroughItsMapping)
{
    writeSmallDocument(path(), documentModelVersion3());
    ASSERT_TRUE(m_document->configurePersistentStore(path()).has_value());
    const auto accounts = m_document->fetchDebitAccounts();
    ASSERT_TRUE(accounts.has_value());
    ASSERT_EQ(accounts->size(), 1);
    EXPECT_EQ(accounts->first()->name(), u"Main"_s);
    // Read from the file and not from the open context, which shows that the conversion from
    // version 3 reached the disk.
    EXPECT_EQ(platform::PersistentStore::readMetadata(path())->versionIdentifier, u"4"_s);
}

TEST_F(DocumentTest, PassesOtherStoreErrorsOnUnchanged)
{
    platform::ModelBuilder builder(u"Other"_s, u"1"_s);
    builder.entity(u"Thing"_s).attribute(u"name"_s, platform::AttributeType::String);
    // The callback inserts nothing. The foreign model alone, with its single entity Thing, is
    // enough to make the store incompatible.
    writeStore(path(), *builder.build(), [](platform::ObjectContext &) {});

    const auto opened = m_document->configurePersistentStore(path());
    ASSERT_FALSE(opened.has_value());
    // Domain and code are still those of the store. Compare the test with version 1, where the
    // document puts its own domain and a recovery suggestion in their place.
    EXPECT_EQ(opened.error().domain, MigrationManager::storeErrorDomain());
    EXPECT_EQ(opened.error().code, int(platform::StoreError::Code::IncompatibleModel));
}

TEST_F(DocumentTest, FetchesDebitAccountsByName)
{
    // No store is configured yet, so the fetch has to report the missing context instead of
    // returning an empty list.
    const auto closed = m_document->fetchDebitAccounts();
    ASSERT_FALSE(closed.has_value());
    EXPECT_EQ(std::get<Document::Error>(closed.error()), Document::Error::contextNotExist);

    ASSERT_TRUE(m_document->configurePersistentStore(path()).has_value());
    // Inserted out of alphabetical order and not written, so the fetch has to sort and has to
    // include unsaved objects.
    for (const QString &name : {u"Zins"_s, u"Alltag"_s, u"Miete"_s})
        m_document->managedObjectContext()->insert<DebitAccount>(u"DebitAccount"_s)->setName(name);
    const auto accounts = m_document->fetchDebitAccounts();
    ASSERT_TRUE(accounts.has_value());
    QStringList names;
    for (const DebitAccount *account : *accounts)
        names.append(account->name().value_or(QString()));
    EXPECT_EQ(names, QStringList({u"Alltag"_s, u"Miete"_s, u"Zins"_s}));
    // A predicate narrows the default fetch: of three accounts, the two not named Miete remain.
    const auto some =
        m_document->fetchDebitAccounts(platform::Predicate::format(u"name != %@"_s, u"Miete"_s));
    ASSERT_TRUE(some.has_value());
    EXPECT_EQ(some->size(), 2);
}

TEST_F(DocumentTest, SavingAnEditedPaymentStampsIt)
{
    // Time and login name are pinned for the whole process, so the stamps can be compared exactly.
    // The payment is created as anna on 31 January and edited as ben on 3 February.
    platform::Clock::pinNow(QDateTime(QDate(2025, 1, 31), QTime(9, 0)));
    platform::Clock::pinLoginName(u"anna"_s);
    ASSERT_TRUE(m_document->configurePersistentStore(path()).has_value());
    Payment *payment = Payment::insertNew(*m_document->managedObjectContext());
    ASSERT_TRUE(m_document->write(path()).has_value());

    const QDateTime later(QDate(2025, 2, 3), QTime(11, 30));
    platform::Clock::pinNow(later);
    platform::Clock::pinLoginName(u"ben"_s);
    payment->setMessage(u"March rent"_s);
    ASSERT_TRUE(m_document->write(path()).has_value());
    // The stamp carries the time pinned before the second write. The creation user checked below
    // must still be anna, since an edit may change just the modification fields.
    EXPECT_EQ(payment->info()->modificationDate(), later);
    // Written elsewhere, the file is a copy of the whole store.
    ASSERT_TRUE(m_document->write(path(u"Copy.sqlite"_s)).has_value());
    // A second document on the copied file: the one payment must be found there as well.
    Document copy(m_shell.services());
    ASSERT_TRUE(copy.configurePersistentStore(path(u"Copy.sqlite"_s)).has_value());
    EXPECT_EQ(*copy.managedObjectContext()->count(Payment::fetchRequest()), 1);
    EXPECT_EQ(payment->info()->modificationUser(), u"ben"_s);
    EXPECT_EQ(payment->info()->creationUser(), u"anna"_s);
    // Unpinning gives later tests in the same process the real clock and login name again.
    platform::Clock::pinNow(std::nullopt);
    platform::Clock::pinLoginName(std::nullopt);
}

TEST_F(DocumentTest, ACorruptStoreClosesTheDocumentThenStartsTheRepair)
{
    openWithChange();
    // 11 is SQLite's code for a damaged database, and the one that leads to a repair instead of
    // the general failure alert.
    m_document->managedObjectContext()->store().failNextCommit(11);

    const auto written = m_document->write(path());
    ASSERT_FALSE(written.has_value());
    EXPECT_EQ(written.error().info.value(MigrationManager::sqliteCodeKey()).toInt(), 11);
    EXPECT_TRUE(m_document->isClosed());
    // Closing happens inside write(), so the store is let go before a repair touches the file.
    EXPECT_EQ(m_shell.log, QStringList({u"closed"_s}));

    // The repair runs after the failing write has returned.
    QCoreApplication::sendPostedEvents();
    EXPECT_EQ(m_shell.log,
              QStringList({u"closed"_s, u"repair"_s, u"alert "_s + text("errors.sqlite.title")}));
    ASSERT_EQ(m_shell.repairs.size(), 1);
    EXPECT_EQ(m_shell.repairs.first(), QStringList({QFileInfo(path()).absolutePath(),
                                                    u"Konto.sqlite"_s, u"Konto-corrupt.sqlite"_s}));

    // A repair that recovered nothing says so; one that worked is quiet.
    ASSERT_EQ(m_shell.running.size(), 1);
    // An empty result stands for a repair without losses, so the log stays at three entries. The
    // stored callback is called again below with other results, each adding one alert.
    m_shell.running.first()({});
    EXPECT_EQ(m_shell.log.size(), 3);
    m_shell.running.first()(platform::Unexpected(platform::StoreRepair::Error::nothingRecovered));
    ASSERT_EQ(m_shell.log.size(), 4);
    EXPECT_EQ(m_shell.log.last(), u"alert "_s + text("errors.sqlite.title"));
    EXPECT_TRUE(m_shell.alertTexts.last().contains(u"Konto.sqlite"_s));
    EXPECT_TRUE(m_shell.alertTexts.last().contains(text("document.repair_failed.nothing_read")));
    // One that could not bring everything back says what the file keeps of it.
    m_shell.running.first()(platform::StoreRepair::Outcome{7, 1, {}});
    ASSERT_EQ(m_shell.log.size(), 5);
    EXPECT_EQ(m_shell.log.last(), u"alert "_s + text("errors.repair.incomplete.title"));
    EXPECT_TRUE(m_shell.alertTexts.last().contains(u"Konto-corrupt.sqlite"_s));
}

// The suffix goes before the last dot: "a.b.c" becomes "a.b-corrupt.c". A name without a dot gets
// it at the end, and other dots, spaces or a leading hyphen are left alone.
TEST(DocumentRepair, NamesTheDamagedFile)
{
    const struct {
        const char *name;
        const char *corrupt;
    } cases[] = {{"Konto.sqlite", "Konto-corrupt.sqlite"},
                 {"Konto.db", "Konto-corrupt.db"},
                 {"Konto", "Konto-corrupt"},
                 {"a.b.c", "a.b-corrupt.c"},
                 {"-Mein Konto.sqlite", "-Mein Konto-corrupt.sqlite"}};
    for (const auto &c : cases)
        EXPECT_EQ(Document::corruptName(QString::fromUtf8(c.name)), QString::fromUtf8(c.corrupt));
}

// A repair needs the number 11. Another number, the text "11" and a missing code all end in the
// general alert, although the text could be converted to the same number.
TEST_F(DocumentTest, OtherWriteFailuresAskWhetherToWriteAReport)
{
    const struct {
        const char *name;
        QVariant code;
    } cases[] = {{"code 13", 13}, {"a text", u"11"_s}, {"no code", QVariant()}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        m_shell.log.clear();
        // The second button closes the document without writing a report.
        m_shell.answers = {1};
        Document document(m_shell.services());
        QVariantMap info;
        // An invalid QVariant marks the case in which the key is absent altogether.
        if (c.code.isValid())
            info.insert(MigrationManager::sqliteCodeKey(), c.code);
        document.handleWriteFailure(path(), {u"StoreError"_s, 8, info});
        QCoreApplication::sendPostedEvents();
        EXPECT_EQ(m_shell.log, QStringList({u"alert "_s + text("errors.unexpected")}));
        EXPECT_TRUE(m_shell.repairs.isEmpty());
        EXPECT_TRUE(document.isClosed());
    }
}

TEST_F(DocumentTest, AFailedWriteCanLeaveAReportInDocuments)
{
    const QString documents = m_folder.filePath(u"Documents"_s);
    ASSERT_TRUE(QDir().mkpath(documents));
    const QString report = QDir(documents).filePath(u"Tarnwick Error.txt"_s);
    QFile old(report);
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    // The old report is longer than the new one. If writing did not truncate it, the tail of 'o'
    // bytes would remain and the comparison with describe() would fail.
    old.write(QByteArray(4096, 'o'));
    old.close();
    m_shell.documents = documents;
    // The first 0 asks for the report, the second asks to see it in the file manager.
    m_shell.answers = {0, 0};

    openWithChange();
    m_document->managedObjectContext()->store().failNextCommit(10);
    const auto written = m_document->write(path());
    ASSERT_FALSE(written.has_value());
    EXPECT_TRUE(m_document->isClosed());
    // Read before the posted events run: the report is already on disk when write() returns.
    const QString content = QString::fromUtf8(fileBytes(report));
    EXPECT_EQ(content, Document::describe(written.error()));
    EXPECT_TRUE(content.contains(u"sqliteCode = 10"_s)) << qPrintable(content);

    QCoreApplication::sendPostedEvents();
    EXPECT_EQ(m_shell.log,
              QStringList({u"alert "_s + text("errors.unexpected"), u"closed"_s,
                           u"alert "_s + text("errors.report_written.title"), u"reveal"_s}));
    EXPECT_EQ(m_shell.revealed, QStringList({report}));
}

// Three ways to end without a report: the user declines, there is no folder, or the folder can't
// be written to. None of them may raise a second alert or reveal a file.
TEST_F(DocumentTest, AFailedWriteLeavesNoReportUnlessAskedAndPossible)
{
    const QString documents = m_folder.filePath(u"Documents"_s);
    ASSERT_TRUE(QDir().mkpath(documents));
    // A plain file given as the folder: no file can be created beneath it, whatever the
    // permissions.
    QFile notAFolder(m_folder.filePath(u"Dokumente"_s));
    ASSERT_TRUE(notAFolder.open(QIODevice::WriteOnly));
    notAFolder.close();
    const struct {
        const char *name;
        std::optional<QString> documents;
        int answer;
    } cases[] = {{"closed only", documents, 1},
                 {"no Documents folder", std::nullopt, 0},
                 {"report cannot be written", notAFolder.fileName(), 0}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        m_shell.log.clear();
        m_shell.documents = c.documents;
        m_shell.answers = {c.answer};
        // A failed write closes its document, so every case needs a fresh one. The path can be
        // shared because none of the inserts is committed.
        Document document(m_shell.services());
        ASSERT_TRUE(document.configurePersistentStore(path()).has_value());
        document.managedObjectContext()->insert<DebitAccount>(u"DebitAccount"_s);
        document.managedObjectContext()->store().failNextCommit(10);
        EXPECT_FALSE(document.write(path()).has_value());
        QCoreApplication::sendPostedEvents();
        EXPECT_EQ(m_shell.log, QStringList({u"alert "_s + text("errors.unexpected")}));
        EXPECT_TRUE(document.isClosed());
        EXPECT_TRUE(QDir(documents).isEmpty());
    }
}

TEST(DocumentTexts, TheWriteFailureSaysTheChangesWereNotSaved)
{
    // The text must differ from its key, so that a missing translation does not pass. Both
    // languages are accepted because the result depends on the language the test runs in.
    EXPECT_NE(text("errors.error_write_db"), u"errors.error_write_db"_s);
    EXPECT_TRUE(text("errors.error_write_db").contains(u"not saved"_s) ||
                text("errors.error_write_db").contains(u"nicht gespeichert"_s));
}
