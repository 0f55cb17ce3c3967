/*
 * Takes document files of older model versions through MigrationManager and checks both the
 * converted content and what is left on disk when a conversion fails, stops or is killed. A
 * conversion runs one or more passes, reports progress and checkpoints on the way, and keeps a
 * private backup outside the document's folder until the document is opened. Handlers passed to
 * the manager let the cases fail a copy or a rename, stop at a checkpoint or kill the process.
 * Afterwards recoverInterrupted() plays the part of the next program start. The yardstick
 * throughout is the file itself: its exact bytes from before, or a store that opens with the
 * current model.
 */
#include <support/platform/migrationstores.h>

#include <model/dateformatters.h>
#include <model/documentmodel.h>
#include <model/migrationmanager.h>
#include <model/olddocumentmodels.h>
#include <platform/decimal.h>
#include <platform/standardfolders.h>
#include <platform/store/objectcontext.h>
#include <platform/store/persistentstore.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QHash>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>
#include <QtConcurrent/QtConcurrentRun>

#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <stdexcept>

#include <unistd.h>

using namespace Qt::StringLiterals;
using namespace tarnwick;
using namespace tarnwick::test;
using platform::ManagedObject;
using platform::ManagedObjectModel;
using platform::PersistentStore;

namespace {

// Makes a family of small models in which each version has one attribute more than the one before.
// Version 3, for instance, has name, field2 and field3, so every version is a different model to
// the store.
std::shared_ptr<const ManagedObjectModel> itemModel(int version)
{
    platform::ModelBuilder builder(u"Items"_s, QString::number(version));
    auto &item = builder.entity(u"Item"_s).attribute(u"name"_s, platform::AttributeType::String);
    for (int added = 2; added <= version; ++added)
        item.attribute(u"field%1"_s.arg(added), platform::AttributeType::String);
    return *builder.build();
}

// Progress of several passes: each pass starts at 0 and ends at 1.
struct ProgressLog {
    QList<float> values;

    // Each pass reports exactly 0 when it starts, so the zeros count the passes, including one
    // that began and then failed.
    int passes() const { return int(values.count(0.0F)); }
    // A value may fall only when it falls to exactly 0, where a new pass begins. The series 0,
    // 0.5, 1, 0, 1 is accepted with two passes; 0, 0.5, 0.3 is not. An empty log fails, and there
    // must be at least as many ends as starts; a pass may report its 1 more than once.
    bool eachPassRises() const
    {
        for (qsizetype i = 1; i < values.size(); ++i) {
            if (values.at(i) != 0.0F && values.at(i) < values.at(i - 1))
                return false;
        }
        return !values.isEmpty() && values.first() == 0.0F && values.last() == 1.0F &&
               values.count(1.0F) >= passes();
    }
};

// A set, so that a case can subtract the names it found earlier from those it finds now. No backup
// folder counts as no backups.
QSet<QString> backupFiles()
{
    const auto folder = MigrationManager::backupFolder();
    if (!folder)
        return {};
    const QStringList entries = QDir(*folder).entryList(QDir::Files | QDir::Hidden);
    return QSet<QString>(entries.begin(), entries.end());
}

// What a start does about this document; other tests leave backups of their own.
QList<MigrationManager::Recovery> recoveriesOf(const QString &document)
{
    QList<MigrationManager::Recovery> found;
    // This call is no mere query: it carries out the recovery for every document it knows of and
    // then reports it. Calling this helper a second time therefore shows whether anything was left
    // to do.
    for (const MigrationManager::Recovery &recovery : MigrationManager::recoverInterrupted()) {
        // QFileInfo compares the place a path leads to and not its spelling, so two ways of
        // writing the same path match.
        if (QFileInfo(recovery.document) == QFileInfo(document))
            found.append(recovery);
    }
    return found;
}

// Only the document itself: a conversion leaves nothing of its own beside it.
QStringList folderEntries(const QString &folder)
{
    // Hidden and system files are included so that no leftover escapes notice. The entries come
    // sorted by name, which lets callers compare them with a fixed list.
    return QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System);
}

/// The converting processes of the kill test start with the program's own environment.
class MigrationKillTest : public ::testing::Test {
protected:
    QString path(const QString &name = u"Konto.sqlite"_s) const { return m_folder.filePath(name); }

    // A new folder for each case, removed with everything in it when the case ends.
    QTemporaryDir m_folder;
};

/// The backups live in the user's data folder, which the cases of this program share when CTest
/// runs them side by side, and a conversion clears the backups it finds half made: each case
/// gets a folder of its own.
class MigrationManagerTest : public MigrationKillTest {
protected:
    void SetUp() override
    {
        m_previousDataHome = qgetenv("XDG_DATA_HOME");
        // Has to happen before the case first touches a backup, since the variable decides where
        // the user's data folder lies.
        qputenv("XDG_DATA_HOME", m_dataHome.path().toUtf8());
    }
    // The environment belongs to the whole process, so the old value is put back. A variable that
    // was not set comes back empty, which the XDG rules treat as not set.
    void TearDown() override { qputenv("XDG_DATA_HOME", m_previousDataHome); }

    QTemporaryDir m_dataHome;
    QByteArray m_previousDataHome;
};

} // namespace

TEST(DocumentModelVersions, KeepTheirHashes)
{
    // A changed hash would leave every file of that version without a way forward.
    EXPECT_EQ(documentModelVersion1()->versionHash().toStdString(),
              "3aeda776bb3344fc0c649b6502157ff9242015e1ca0bf15274aa7694bb39f44b");
    EXPECT_EQ(documentModelVersion3()->versionHash().toStdString(),
              "e4675cebb2fbfd997c7afb243123e3e6f45781af9e6575e00b19ae53eb3beae7");
    // Versions 3 and 4 must not share a hash, or a file of the older one would pass for current.
    EXPECT_NE(documentModelVersion3()->versionHash(), documentModel()->versionHash());

    // Spot checks of what separates the versions: version 3 has an account for the creditor's
    // agent that version 1 lacks, and neither has the search text for dates that a converted
    // payment carries.
    const platform::EntityDescription *v1 = documentModelVersion1()->entity(u"Payment"_s);
    const platform::EntityDescription *v3 = documentModelVersion3()->entity(u"Payment"_s);
    EXPECT_TRUE(v1->property(u"ultimateCreditorAddress"_s));
    EXPECT_FALSE(v1->property(u"creditorAgentAccountID"_s));
    EXPECT_FALSE(v1->property(u"searchDateString"_s));
    EXPECT_TRUE(v3->property(u"creditorAgentAccountID"_s));
    EXPECT_FALSE(v3->property(u"searchDateString"_s));
}

// A file of version 1 goes through version 3 on its way to version 4 and needs two passes; a file
// of version 3 needs one. Both must end with the same content.
TEST_F(MigrationManagerTest, BringsVersionsOneAndThreeToTheCurrentModelInPlace)
{
    const struct {
        const char *name;
        std::shared_ptr<const ManagedObjectModel> model;
        int passes;
    } cases[] = {{"version 1", documentModelVersion1(), 2},
                 {"version 3", documentModelVersion3(), 1}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const QString file = path(QString::fromLatin1(c.name) + u".sqlite"_s);
        writeSmallDocument(file, c.model);
        MigrationManager manager(file);
        ASSERT_TRUE(manager.needsMigration());
        ProgressLog progress;
        manager.setProgressHandler([&](float value) { progress.values.append(value); });

        // The document controller runs the migration on a worker thread.
        const auto migrated = QtConcurrent::run([&] { return manager.migrate(); }).result();
        ASSERT_TRUE(migrated.has_value());
        EXPECT_EQ(progress.passes(), c.passes);
        EXPECT_TRUE(progress.eachPassRises());
        // A new manager has to look at the file again, so this does not depend on anything the
        // first one remembered.
        EXPECT_FALSE(MigrationManager(file).needsMigration());
        EXPECT_EQ(PersistentStore::readMetadata(file)->versionIdentifier, u"4"_s);

        auto store = PersistentStore::open(file, documentModel());
        ASSERT_TRUE(store.has_value());
        auto context = platform::ObjectContext::create(*store);
        auto payments = (*context)->fetch({u"Payment"_s, {}, {}, 0, true});
        ASSERT_EQ(payments->size(), 1);
        const ManagedObject *payment = payments->first();
        // Follows the relationships as well as the plain values, since a pass has to carry over
        // the account, the address and the tag and link them to the payment again.
        EXPECT_EQ(payment->value(u"amount"_s).value<platform::Decimal>(),
                  *platform::Decimal::fromString(u"12.50"));
        EXPECT_EQ(payment->value(u"debitAccount.name"_s).toString(), u"Main"_s);
        EXPECT_EQ(payment->value(u"creditorAddress.city"_s).toString(), u"Bern"_s);
        ASSERT_EQ(payment->objects(u"tags"_s).size(), 1);
        EXPECT_EQ(payment->objects(u"tags"_s).first()->value(u"stringValue"_s).toString(),
                  u"rent"_s);
        const QDateTime date = smallDocumentDate();
        // The search text exists only in the current model, so the conversion has to compute it:
        // the date in medium form, a blank, then the short form.
        EXPECT_EQ(payment->value(u"searchDateString"_s).toString(),
                  mediumDateFormatter().string(date) + u' ' + shortDateFormatter().string(date));
    }
}

// Three files for which there is nothing to convert: one already current, one that is no database
// and one that does not exist.
TEST_F(MigrationManagerTest, NeedsNoMigrationForCurrentOrUnreadableFiles)
{
    writeSmallDocument(path(u"current.sqlite"_s), documentModel());
    QFile text(path(u"notes.sqlite"_s));
    ASSERT_TRUE(text.open(QIODevice::WriteOnly));
    text.write("not a database at all, just some text that is long enough to be no header");
    text.close();

    for (const QString &name : {u"current.sqlite"_s, u"notes.sqlite"_s, u"missing.sqlite"_s}) {
        SCOPED_TRACE(qPrintable(name));
        EXPECT_FALSE(MigrationManager(path(name)).needsMigration());
    }
    // Asking must not create the file, which SQLite does by default when it opens a path that is
    // not there.
    EXPECT_FALSE(QFileInfo::exists(path(u"missing.sqlite"_s)));
}

// The store is a well-formed one named Document, but with a version 2 for which no way forward is
// known.
TEST_F(MigrationManagerTest, LeavesAStoreOfAnUnshippedVersionAsItWas)
{
    platform::ModelBuilder builder(u"Document"_s, u"2"_s);
    builder.entity(u"Payment"_s).attribute(u"title"_s, platform::AttributeType::String);
    writeStore(path(), *builder.build(), [](platform::ObjectContext &context) {
        context.insertObject(u"Payment"_s)->setValue(u"title"_s, u"rent"_s);
    });
    const QByteArray before = fileBytes(path());

    // Nothing converts it: the open refuses it and says what it is.
    MigrationManager manager(path());
    EXPECT_FALSE(manager.needsMigration());
    // Called although no migration is needed, to see that it refuses with a clear error and leaves
    // every byte as it was.
    const auto migrated = manager.migrate();
    ASSERT_FALSE(migrated.has_value());
    EXPECT_EQ(std::get<MigrationManager::Error>(migrated.error()),
              MigrationManager::Error::missingMappingModel);
    EXPECT_EQ(MigrationManager::toError(migrated.error()).code, 0);
    EXPECT_EQ(fileBytes(path()), before);
}

// Uses a registry of its own with four versions and three mappings, where the first pass succeeds
// and the second is refused. What must return is the file from before the first pass, not the
// result of that pass.
TEST_F(MigrationManagerTest, PutsBackTheFileOfBeforeTheFirstPassWhenALaterPassFails)
{
    MigrationManager::Registry registry;
    registry.current = itemModel(4);
    for (int version = 1; version <= 4; ++version)
        registry.models.append(version == 4 ? registry.current : itemModel(version));
    for (int version = 1; version < 4; ++version) {
        // The list counts from 0 and the versions from 1, so index version - 1 is the source and
        // index version the target.
        platform::MappingModel mapping(registry.models.at(version - 1),
                                       registry.models.at(version));
        auto &items = mapping.map(u"Item"_s, u"Item"_s);
        // This is the step from version 2 to version 3, the second pass.
        if (version == 2)
            items.policy([](const ManagedObject &, ManagedObject &) {
                return platform::Expected<void, platform::StoreError>(
                    platform::Unexpected(platform::StoreError{
                        platform::StoreError::Code::MigrationFailed, 0, u"refused"_s}));
            });
        registry.mappings.push_back(std::move(mapping));
    }
    writeStore(path(), registry.models.first(), [](platform::ObjectContext &context) {
        context.insertObject(u"Item"_s)->setValue(u"name"_s, u"first"_s);
    });
    const QByteArray before = fileBytes(path());

    MigrationManager manager(path(), registry);
    ProgressLog progress;
    manager.setProgressHandler([&](float value) { progress.values.append(value); });
    const auto migrated = manager.migrate();
    ASSERT_FALSE(migrated.has_value());
    EXPECT_EQ(std::get<platform::StoreError>(migrated.error()).detail, u"refused"_s);
    // Two starts: the pass that went through and the one that was refused. The third never began.
    EXPECT_EQ(progress.passes(), 2);
    EXPECT_EQ(fileBytes(path()), before);
}

// Lets the conversion itself succeed and fails only the move of its result into the document's
// place. The error has to name the backup step, and the old document has to be back.
TEST_F(MigrationManagerTest, ReportsABackupErrorWhenTheMigratedFileCannotTakeThePlace)
{
    writeSmallDocument(path(), documentModelVersion3());
    const QByteArray before = fileBytes(path());
    const QString store = QFileInfo(path()).absoluteFilePath();

    MigrationManager manager(path());
    bool refused = false;
    manager.setFileOperations(
        [](const QString &from, const QString &to) { return QFile::copy(from, to); },
        [&](const QString &from, const QString &to) {
            // Refuses a single rename, the first one that targets the document, leaving out files
            // whose names start with replaced-. Every later rename works, so putting the old
            // document back is still possible.
            if (!refused && QFileInfo(to).absoluteFilePath() == store &&
                !QFileInfo(from).fileName().startsWith(u"replaced-"_s)) {
                refused = true;
                return false;
            }
            return QFile::rename(from, to);
        });
    const auto migrated = manager.migrate();
    ASSERT_FALSE(migrated.has_value());
    EXPECT_EQ(std::get<MigrationManager::Error>(migrated.error()),
              MigrationManager::Error::backupError);
    EXPECT_EQ(MigrationManager::toError(migrated.error()).code, 1);
    // Makes sure the failure really came from the refused rename and not from something earlier.
    EXPECT_TRUE(refused);
    EXPECT_EQ(fileBytes(path()), before);
}

TEST_F(MigrationManagerTest, RunsNoStepWithoutABackup)
{
    writeSmallDocument(path(), documentModelVersion3());
    const QByteArray before = fileBytes(path());

    MigrationManager manager(path());
    manager.setFileOperations(
        [](const QString &, const QString &) { return false; },
        [](const QString &from, const QString &to) { return QFile::rename(from, to); });
    bool stepped = false;
    manager.setProgressHandler([&](float) { stepped = true; });
    const auto migrated = manager.migrate();
    ASSERT_FALSE(migrated.has_value());
    EXPECT_EQ(std::get<MigrationManager::Error>(migrated.error()),
              MigrationManager::Error::backupError);
    EXPECT_FALSE(stepped);
    EXPECT_EQ(fileBytes(path()), before);
}

TEST_F(MigrationManagerTest, KeepsOnlyTheLatestPrivateBackupOfADocumentUntilItOpens)
{
    // Noted beforehand so that only the files this case adds are judged.
    const QSet<QString> earlier = backupFiles();
    writeSmallDocument(path(), documentModelVersion3());
    ASSERT_TRUE(MigrationManager(path()).migrate().has_value());
    // Clears the path for a second document, of version 1 this time, so the two backups differ in
    // content and it can be told which one was kept.
    ASSERT_TRUE(PersistentStore::removeFiles(path()).has_value());
    writeSmallDocument(path(), documentModelVersion1());
    const QByteArray second = fileBytes(path());
    ASSERT_TRUE(MigrationManager(path()).migrate().has_value());

    // The backup and its record.
    const QSet<QString> added = backupFiles() - earlier;
    ASSERT_EQ(added.size(), 2) << qPrintable(QStringList(added.begin(), added.end()).join(u' '));
    // A set has no fixed order, so this may be the backup or its record. Cutting the 7 characters
    // of .record gives the backup's name in either case.
    QString name = *added.begin();
    if (name.endsWith(u".record"_s))
        name.chop(7);
    const QString backup = QDir(*MigrationManager::backupFolder()).filePath(name);
    // The bytes are those of the second document, so the first backup was replaced and not kept
    // beside it.
    EXPECT_EQ(fileBytes(backup), second);
    // All rights of the group and of other users together; the backup and its folder may carry
    // none of them.
    const QFileDevice::Permissions others = QFileDevice::ReadGroup | QFileDevice::WriteGroup |
                                            QFileDevice::ExeGroup | QFileDevice::ReadOther |
                                            QFileDevice::WriteOther | QFileDevice::ExeOther;
    EXPECT_FALSE(QFile::permissions(backup) & others);
    EXPECT_FALSE(QFile::permissions(*MigrationManager::backupFolder()) & others);
    EXPECT_EQ(folderEntries(m_folder.path()), QStringList{u"Konto.sqlite"_s});

    // Quitting keeps it; a start finds nothing to do; opening the document lets it go.
    EXPECT_TRUE(recoveriesOf(path()).isEmpty());
    EXPECT_TRUE(QFileInfo::exists(backup));
    // Opening the document is the proof that the conversion worked, and from then on both the
    // backup and its record must go.
    MigrationManager::documentOpened(path());
    EXPECT_TRUE((backupFiles() - earlier).isEmpty());
}

TEST_F(MigrationManagerTest, AStartPutsBackWhatAnInterruptedConversionLeftUnreadable)
{
    // A conversion stopped once its backup was taken; then the document was lost, or something
    // unreadable took its place.
    for (const bool leaveGarbage : {false, true}) {
        SCOPED_TRACE(leaveGarbage);
        writeSmallDocument(path(), documentModelVersion3());
        const QByteArray before = fileBytes(path());
        MigrationManager manager(path());
        manager.setCheckpointHandler([&](MigrationManager::Checkpoint checkpoint) {
            // The exception leaves migrate() in the middle, with the backup written and the
            // document not yet converted. That stands in for a program that stopped there.
            if (checkpoint == MigrationManager::Checkpoint::backupWritten)
                throw std::runtime_error("stopped");
        });
        EXPECT_THROW((void)manager.migrate(), std::runtime_error);
        ASSERT_TRUE(PersistentStore::removeFiles(path()).has_value());
        if (leaveGarbage) {
            QFile garbage(path());
            ASSERT_TRUE(garbage.open(QIODevice::WriteOnly));
            garbage.write("SQLite format 3\0 but cut short");
        }

        const QList<MigrationManager::Recovery> recoveries = recoveriesOf(path());
        ASSERT_EQ(recoveries.size(), 1);
        EXPECT_TRUE(recoveries.first().restored);
        EXPECT_EQ(QFileInfo(recoveries.first().document), QFileInfo(path()));
        EXPECT_EQ(fileBytes(path()), before);
        // Unreadable content is moved aside under a name of its own and not thrown away. When the
        // document was simply gone, there is nothing to set aside and the path stays empty.
        EXPECT_EQ(recoveries.first().setAside.isEmpty(), !leaveGarbage);
        if (leaveGarbage) {
            EXPECT_EQ(QFileInfo(recoveries.first().setAside).fileName(),
                      u"Konto-unreadable.sqlite"_s);
            QFile::remove(recoveries.first().setAside);
        }
        // A second start must find the work done, or it would restore the document over and over.
        EXPECT_TRUE(recoveriesOf(path()).isEmpty());
        ASSERT_TRUE(PersistentStore::removeFiles(path()).has_value());
    }
}

// Run by the test below in a process of its own, which it kills at one point of a conversion.
TEST(MigrationInterruption, ConvertsUntilKilled)
{
    // In an ordinary run of the program the variable is not set and the case is skipped. Only the
    // kill test sets it in the process it starts.
    const QString document = qEnvironmentVariable("TARNWICK_CONVERSION_DOCUMENT");
    if (document.isEmpty())
        GTEST_SKIP() << "Run by KilledAtAnyPointLeavesTheOldOrTheNewVersion";
    // With 0 the counter never matches, as it is already 1 at the first event, so the conversion
    // runs to its end and prints how many events there were.
    const int killAt = qEnvironmentVariableIntValue("TARNWICK_CONVERSION_KILL_AT");
    int events = 0;
    const auto count = [&] {
        if (++events == killAt)
            ::kill(::getpid(), SIGKILL);
    };
    MigrationManager manager(document);
    manager.setCheckpointHandler([&](MigrationManager::Checkpoint) { count(); });
    manager.setProgressHandler([&](float value) {
        // Only the start and the end of a pass count. Values in between could vary in number, and
        // the kill points have to be the same in every run.
        if (value == 0.0F || value == 1.0F)
            count();
    });
    ASSERT_TRUE(manager.migrate().has_value());
    std::printf("events=%d\n", events);
}

// Converts the same document again and again in a child process, killed one event later each time,
// and after each kill plays the next start of the program. Whatever the moment, the document must
// open as the old or the new version with all its payments.
TEST_F(MigrationKillTest, KilledAtAnyPointLeavesTheOldOrTheNewVersion)
{
    const auto run = [&](int killAt) {
        QProcess child;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(u"TARNWICK_CONVERSION_DOCUMENT"_s, path());
        environment.insert(u"TARNWICK_CONVERSION_KILL_AT"_s, QString::number(killAt));
        child.setProcessEnvironment(environment);
        // Starts this same test program, with a filter that leaves only the converting case above.
        child.start(QCoreApplication::applicationFilePath(),
                    {u"--gtest_filter=MigrationInterruption.ConvertsUntilKilled"_s});
        EXPECT_TRUE(child.waitForFinished(60000));
        return std::pair(child.exitStatus(), QString::fromUtf8(child.readAllStandardOutput()));
    };
    // The document as a clean close leaves it, and as a kill of the program that had it open
    // leaves it: its last save still in the write-ahead log.
    QList<std::pair<const char *, QHash<QString, QByteArray>>> starts;
    writeSmallDocument(path(), documentModelVersion1());
    // The key is the suffix behind the document's path; the empty one stands for the document
    // itself.
    starts.append({"closed", {{u""_s, fileBytes(path())}}});
    {
        auto store =
            PersistentStore::open(path(), documentModelVersion1(), PersistentStore::Kind::Shared);
        ASSERT_TRUE(store.has_value());
        auto context = platform::ObjectContext::create(*store);
        (*context)->insertObject(u"Payment"_s);
        ASSERT_TRUE((*context)->save().has_value());
        QHash<QString, QByteArray> files;
        // Copied while the store is still open, because closing it could take the log into the
        // main file and the state of interest would be gone.
        for (const QString &suffix : {u""_s, u"-wal"_s, u"-shm"_s})
            files.insert(suffix, fileBytes(path() + suffix));
        // Without a filled log this start would be no different from the closed one.
        ASSERT_FALSE(files.value(u"-wal"_s).isEmpty());
        starts.append({"live log", files});
    }
    // Removes the old files first, so that no log or converted document of the previous round
    // stays behind, and then writes the saved bytes.
    const auto putBack = [&](const QHash<QString, QByteArray> &files) {
        ASSERT_TRUE(PersistentStore::removeFiles(path()).has_value());
        for (auto file = files.cbegin(); file != files.cend(); ++file) {
            QFile restored(path() + file.key());
            ASSERT_TRUE(restored.open(QIODevice::WriteOnly));
            restored.write(file.value());
        }
    };

    for (const auto &[name, files] : starts) {
        SCOPED_TRACE(name);
        // The closed start has one file and one payment. The start with a live log has three files
        // and a second payment, the one saved only in the log.
        const int payments = int(files.size() > 1) + 1;
        putBack(files);
        // A full run without a kill, to learn how many events there are to kill at.
        const auto whole = run(0);
        ASSERT_EQ(whole.first, QProcess::NormalExit);
        const QRegularExpressionMatch match =
            QRegularExpression(u"events=(\\d+)"_s).match(whole.second);
        ASSERT_TRUE(match.hasMatch()) << qPrintable(whole.second);
        const int events = match.captured(1).toInt();
        // Two passes with a start and an end each give four, and the checkpoints must add at least
        // two more. Fewer would mean that the handlers were not reached.
        ASSERT_GE(events, 6);

        for (int killAt = 1; killAt <= events; ++killAt) {
            SCOPED_TRACE(killAt);
            putBack(files);
            // Shows that the child really died from the signal and did not get to its end before
            // the kill.
            EXPECT_EQ(run(killAt).first, QProcess::CrashExit);

            // The next start of the program.
            for (const auto &recovery : recoveriesOf(path()))
                EXPECT_TRUE(recovery.restored);
            const auto metadata = PersistentStore::readMetadata(path());
            ASSERT_TRUE(metadata.has_value());
            const bool converted = metadata->versionIdentifier == u"4"_s;
            // An old version must have its original bytes, unless its log is gone because it was
            // taken into the main file, which changes the bytes. Whether the log's payment
            // survived that is settled by the count at the end.
            EXPECT_TRUE(converted || fileBytes(path()) == files.value(u""_s) ||
                        !QFileInfo::exists(path() + u"-wal"_s));
            // Only the document, with its log while it was not converted.
            QStringList expected{u"Konto.sqlite"_s};
            // The two names are added in alphabetical order, shm before wal, because the folder
            // listing is sorted.
            if (!converted && QFileInfo::exists(path() + u"-wal"_s))
                expected << u"Konto.sqlite-shm"_s << u"Konto.sqlite-wal"_s;
            EXPECT_EQ(folderEntries(m_folder.path()), expected);
            if (converted) {
                EXPECT_TRUE(PersistentStore::isIntact(path()));
            }
            // Opened with the model that matches the version found, since the file may rightly be
            // either.
            auto store = PersistentStore::open(path(), converted ? documentModel()
                                                                 : documentModelVersion1());
            ASSERT_TRUE(store.has_value());
            auto context = platform::ObjectContext::create(*store);
            EXPECT_EQ(*(*context)->count({u"Payment"_s, {}, {}, 0, true}), payments);
        }
    }
}

// The document is complete in its main file, and the files beside it hold only filler. They must
// not be taken for part of the document, nor stay beside the converted file.
TEST_F(MigrationManagerTest, DropsStaleJournalFilesBesideTheStore)
{
    writeSmallDocument(path(), documentModelVersion3());
    for (const QString &suffix : {u"-wal"_s, u"-shm"_s}) {
        QFile stale(path() + suffix);
        ASSERT_TRUE(stale.open(QIODevice::WriteOnly));
        stale.write(QByteArray(512, 'x'));
    }
    ASSERT_TRUE(MigrationManager(path()).migrate().has_value());
    EXPECT_FALSE(QFileInfo::exists(path() + u"-wal"_s));
    EXPECT_FALSE(QFileInfo::exists(path() + u"-shm"_s));
    auto store = PersistentStore::open(path(), documentModel());
    ASSERT_TRUE(store.has_value());
    auto context = platform::ObjectContext::create(*store);
    EXPECT_EQ(*(*context)->count({u"Payment"_s, {}, {}, 0, true}), 1);
}

// The policies move data and do not merely copy it, so both objects start as version 1 and go
// through both passes. The slip's holder becomes the agent's address and the beneficiary becomes
// the creditor.
TEST_F(MigrationManagerTest, RunsThePaymentPoliciesOnTheWay)
{
    writeStore(path(), documentModelVersion1(), [](platform::ObjectContext &context) {
        ManagedObject *slip = context.insertObject(u"Payment"_s);
        slip->setValue(u"title"_s, u"slip"_s);
        slip->setValue(u"rawType"_s, 1);
        slip->setValue(u"creditorAccountID"_s, u"01-162-8"_s);
        slip->setObject(u"creditorAddress"_s, insertAddress(context, u"Holder"_s, {}, {}));
        slip->setObject(u"ultimateCreditorAddress"_s,
                        insertAddress(context, u"Beneficiary"_s, {}, {}));
        ManagedObject *foreign = context.insertObject(u"PaymentTemplate"_s);
        foreign->setValue(u"title"_s, u"foreign"_s);
        // Raw type 4 together with a BIC for the agent has to become raw type 6 with view type 3,
        // and the agent's address is dropped.
        foreign->setValue(u"rawType"_s, 4);
        foreign->setValue(u"isCreditorAgentBIC"_s, true);
        foreign->setValue(u"creditorAgentID"_s, u"DEUTDEFF"_s);
        foreign->setObject(u"creditorAgentAddress"_s, insertAddress(context, u"Bank"_s, {}, {}));
    });
    ASSERT_TRUE(MigrationManager(path()).migrate().has_value());

    auto store = PersistentStore::open(path(), documentModel());
    ASSERT_TRUE(store.has_value());
    auto context = platform::ObjectContext::create(*store);
    // Sorted by title, so foreign comes before slip and the two positions are fixed.
    const auto payments = (*context)->fetch({u"BasePayment"_s, {}, {{u"title"_s}}, 0, true});
    ASSERT_EQ(payments->size(), 2);
    const ManagedObject *foreign = payments->at(0);
    const ManagedObject *slip = payments->at(1);
    EXPECT_EQ(foreign->value(u"rawType"_s).toInt(), 6);
    EXPECT_EQ(foreign->value(u"rawViewType"_s).toInt(), 3);
    EXPECT_EQ(foreign->object(u"creditorAgentAddress"_s), nullptr);
    EXPECT_EQ(slip->value(u"creditorAddress.name"_s).toString(), u"Beneficiary"_s);
    EXPECT_EQ(slip->value(u"creditorAgentAddress.name"_s).toString(), u"Holder"_s);
    EXPECT_EQ(slip->value(u"creditorAgentAccountID"_s).toString(), u"01-162-8"_s);
    // The account number has moved to the agent's field, so its old place must be unset and not a
    // second copy.
    EXPECT_FALSE(slip->value(u"creditorAccountID"_s).isValid());
    EXPECT_EQ(slip->object(u"ultimateCreditorAddress"_s), nullptr);
    // The slip has no date, so both forms are empty and only the blank that joins them is left.
    EXPECT_EQ(slip->value(u"searchDateString"_s).toString(), u" "_s);
}

// A document whose last saves are still in its write-ahead log, as a program killed while it
// had the document open leaves it.
TEST_F(MigrationManagerTest, TakesALiveWriteAheadLogIntoTheConvertedFileBeforeTheRename)
{
    const QString live = path(u"Live.sqlite"_s);
    writeSmallDocument(live, documentModelVersion3());
    auto store =
        PersistentStore::open(live, documentModelVersion3(), PersistentStore::Kind::Shared);
    ASSERT_TRUE(store.has_value());
    auto context = platform::ObjectContext::create(*store);
    ASSERT_TRUE(context.has_value());
    (*context)->insertObject(u"Payment"_s)->setValue(u"currency"_s, u"CHF"_s);
    ASSERT_TRUE((*context)->save().has_value());
    ASSERT_TRUE(QFileInfo(live + u"-wal"_s).size() > 0);
    // Taken while the store is open and its log still filled. The three copies under the other
    // name are the document a killed program would leave.
    for (const QString &suffix : {u""_s, u"-wal"_s, u"-shm"_s})
        ASSERT_TRUE(QFile::copy(live + suffix, path() + suffix));
    // The context goes before the store it works on. Closing touches the Live files only; the
    // copies keep their log.
    context->reset();
    store->reset();

    MigrationManager manager(path());
    QTemporaryDir snapshot;
    manager.setCheckpointHandler([&](MigrationManager::Checkpoint checkpoint) {
        // What a kill right before or after the rename would leave: the file alone.
        if (checkpoint == MigrationManager::Checkpoint::convertedFlushed ||
            checkpoint == MigrationManager::Checkpoint::renamed) {
            // The log belongs to the old version. If it still lay beside the document at the
            // rename, a kill there would leave the new file next to a log that does not fit it.
            EXPECT_FALSE(QFileInfo::exists(path() + u"-wal"_s));
            EXPECT_FALSE(QFileInfo::exists(path() + u"-shm"_s));
        }
        if (checkpoint == MigrationManager::Checkpoint::renamed) {
            // Copies the main file alone, so the snapshot shows whether everything was already in
            // it at that moment.
            ASSERT_TRUE(QFile::copy(path(), snapshot.filePath(u"Konto.sqlite"_s)));
        }
    });
    ASSERT_TRUE(manager.migrate().has_value());
    for (const QString &document : {path(), snapshot.filePath(u"Konto.sqlite"_s)}) {
        SCOPED_TRACE(qPrintable(document));
        EXPECT_TRUE(PersistentStore::isIntact(document));
        auto converted = PersistentStore::open(document, documentModel());
        ASSERT_TRUE(converted.has_value());
        auto read = platform::ObjectContext::create(*converted);
        // One payment from the small document and one that was only in the log, in the finished
        // document and in the snapshot alike.
        EXPECT_EQ(*(*read)->count({u"Payment"_s, {}, {}, 0, true}), 2);
    }
}

// After a conversion the backup stays until the document is opened, so here it still exists while
// the document's place is empty. Moving the document away must not be mistaken for losing it.
TEST_F(MigrationManagerTest, NeverPutsTheOldVersionInThePlaceOfAConvertedDocumentMovedAway)
{
    writeSmallDocument(path(), documentModelVersion3());
    ASSERT_TRUE(MigrationManager(path()).migrate().has_value());
    const QByteArray converted = fileBytes(path());
    ASSERT_TRUE(QFile::rename(path(), path(u"Moved.sqlite"_s)));

    // A report about the document is allowed, but only one that restored nothing.
    for (const auto &recovery : recoveriesOf(path()))
        EXPECT_FALSE(recovery.restored);
    EXPECT_FALSE(QFileInfo::exists(path()));
    EXPECT_EQ(fileBytes(path(u"Moved.sqlite"_s)), converted);
}
