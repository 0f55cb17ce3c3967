#include <support/platform/loopingtable.h>
#include <support/platform/migrationstores.h>

#include <app/documentservices.h>
#include <model/documentmodel.h>
#include <platform/decimal.h>
#include <platform/store/objectcontext.h>
#include <platform/store/persistentstore.h>
#include <platform/store/storerepair.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTest>
#include <QThread>
#include <QTemporaryDir>
#include <QtEndian>

#include <gtest/gtest.h>

#include <csignal>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace Qt::StringLiterals;
using namespace tarnwick;
using namespace tarnwick::test;
using platform::StoreRepair;

namespace {

// One answer of the sqlite3 shell, which the tests use to damage files as a disk or a forger
// would; the repair itself never runs it.
QString sqlite(const QString &path, const QString &statement)
{
    QProcess process;
    process.start(u"sqlite3"_s, {path, statement});
    if (!process.waitForFinished(60000))
        return {};
    return QString::fromUtf8(process.readAllStandardOutput()).trimmed();
}

qsizetype paymentCount(const QString &path)
{
    auto store = platform::PersistentStore::open(path, documentModel());
    if (!store)
        return -1;
    auto context = platform::ObjectContext::create(*store);
    const auto counted = (*context)->count({u"Payment"_s, {}, {}, 0, true});
    return counted ? *counted : -1;
}

void overwrite(const QString &path, qint64 offset, const QByteArray &bytes)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    ASSERT_TRUE(file.seek(offset));
    ASSERT_EQ(file.write(bytes), bytes.size());
}

QStringList filesIn(const QString &folder)
{
    return QDir(folder).entryList(QDir::Files | QDir::Hidden, QDir::Name);
}

} // namespace

TEST(StoreRepair, KeepsTheDamagedFileAndRecoversUnderTheOriginalName)
{
    for (const QString &name : {u"Konto.sqlite"_s, u"Mein Konto.sqlite"_s, u"-Konto.sqlite"_s}) {
        SCOPED_TRACE(qPrintable(name));
        QTemporaryDir folder;
        const QString path = folder.filePath(name);
        writeSmallDocument(path, documentModel());
        const QByteArray before = fileBytes(path);
        const QString corrupt = name.chopped(7) + u"-corrupt.sqlite"_s;

        ASSERT_TRUE(StoreRepair::repair(folder.path(), name, corrupt).has_value());
        EXPECT_EQ(fileBytes(folder.filePath(corrupt)), before);
        EXPECT_EQ(paymentCount(path), 1);
        EXPECT_EQ(filesIn(folder.path()).size(), 2);
    }
}

TEST(StoreRepair, RecoversWhatADamagedStoreStillHolds)
{
    QTemporaryDir folder;
    const QString path = folder.filePath(u"Konto.sqlite"_s);
    writeSmallDocument(path, documentModel());
    // The page that holds the tags is overwritten: that table is lost, the payments are not.
    const QString tagsPage =
        sqlite(path, u"SELECT rootpage FROM sqlite_master WHERE name = 'Tag'"_s);
    const QString pageSize = sqlite(path, u"PRAGMA page_size"_s);
    ASSERT_FALSE(tagsPage.isEmpty());
    overwrite(path, (tagsPage.toLongLong() - 1) * pageSize.toLongLong(), QByteArray(64, '\xff'));
    ASSERT_NE(sqlite(path, u"PRAGMA quick_check"_s), u"ok"_s);
    const QByteArray damaged = fileBytes(path);

    ASSERT_TRUE(StoreRepair::repair(folder.path(), u"Konto.sqlite"_s, u"Konto-corrupt.sqlite"_s));
    EXPECT_EQ(fileBytes(folder.filePath(u"Konto-corrupt.sqlite"_s)), damaged);
    EXPECT_EQ(sqlite(path, u"PRAGMA quick_check"_s), u"ok"_s);
    EXPECT_EQ(paymentCount(path), 1);
}

// A forged document: a table definition that goes on after its ";" with a shell command and more
// SQL, and a freelist pointer past the end of the file, which makes the next save fail as
// corrupt and so starts the repair.
TEST(StoreRepair, RunsNothingAForgedSchemaCarriesAndBringsThePaymentsBack)
{
    QTemporaryDir folder;
    const QString path = folder.filePath(u"Konto.sqlite"_s);
    const QString marker = folder.filePath(u"ran"_s);
    const QString attached = folder.filePath(u"attached.sqlite"_s);
    constexpr int payments = 300;
    writeStore(path, documentModel(), [](platform::ObjectContext &context) {
        for (int index = 0; index < payments; ++index) {
            platform::ManagedObject *payment = context.insertObject(u"Payment"_s);
            payment->setValue(u"amount"_s,
                              QVariant::fromValue(*platform::Decimal::fromString(u"12.50")));
            payment->setValue(u"currency"_s, u"CHF"_s);
        }
    });
    const QString tail = u";\n.shell touch '%1'\n.system touch '%1'\nATTACH '%2' AS other;\n"
                         "CREATE TABLE other.t (a);\n"_s.arg(marker, attached);
    sqlite(path, u"PRAGMA writable_schema = ON; UPDATE sqlite_master SET sql = sql || '%1' "
                 "WHERE name IN ('BasePayment', 'Z_METADATA')"_s.arg(
                     QString(tail).replace(u"'"_s, u"''"_s)));
    ASSERT_TRUE(sqlite(path, u"SELECT sql FROM sqlite_master WHERE name = 'BasePayment'"_s)
                    .contains(u".shell"_s));
    // A schema of its own the store refuses to open at all.
    ASSERT_EQ(paymentCount(path), -1);
    ASSERT_EQ(sqlite(path, u"SELECT count(*) FROM BasePayment"_s), QString::number(payments));
    const QString pages = sqlite(path, u"PRAGMA page_count"_s);
    QByteArray freelist(8, '\0');
    qToBigEndian<quint32>(pages.toUInt() + 50, freelist.data());
    qToBigEndian<quint32>(1, freelist.data() + 4);
    overwrite(path, 32, freelist);
    ASSERT_NE(sqlite(path, u"PRAGMA quick_check"_s), u"ok"_s);

    ASSERT_TRUE(StoreRepair::repair(folder.path(), u"Konto.sqlite"_s, u"Konto-corrupt.sqlite"_s));
    EXPECT_FALSE(QFileInfo::exists(marker));
    EXPECT_FALSE(QFileInfo::exists(attached));
    EXPECT_EQ(filesIn(folder.path()), QStringList({u"Konto-corrupt.sqlite"_s, u"Konto.sqlite"_s}));
    EXPECT_EQ(sqlite(path, u"PRAGMA quick_check"_s), u"ok"_s);
    EXPECT_EQ(paymentCount(path), payments);
    EXPECT_FALSE(sqlite(path, u"SELECT sql FROM sqlite_master"_s).contains(u"shell"_s));
}

TEST(StoreRepair, RenamesNothingWhenNothingCanBeRecovered)
{
    QTemporaryDir folder;
    const QString path = folder.filePath(u"Konto.sqlite"_s);
    EXPECT_EQ(
        StoreRepair::repair(folder.path(), u"Konto.sqlite"_s, u"Konto-corrupt.sqlite"_s).error(),
        StoreRepair::Error::storeMissing);

    const QByteArray garbage(4096, 'x');
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(garbage);
    file.close();
    EXPECT_EQ(
        StoreRepair::repair(folder.path(), u"Konto.sqlite"_s, u"Konto-corrupt.sqlite"_s).error(),
        StoreRepair::Error::nothingRecovered);
    EXPECT_EQ(fileBytes(path), garbage);
    EXPECT_EQ(filesIn(folder.path()), QStringList{u"Konto.sqlite"_s});
}

TEST(StoreRepair, TheProgramRepairsOnAThreadOfItsOwnAndAnswersOnThisOne)
{
    QTemporaryDir folder;
    writeSmallDocument(folder.filePath(u"Konto.sqlite"_s), documentModel());
    std::optional<DocumentServices::RepairResult> answer;
    QThread *answeredOn = nullptr;
    DocumentServices::system().repair(folder.path(), u"Konto.sqlite"_s, u"Konto-corrupt.sqlite"_s,
                                      [&](const DocumentServices::RepairResult &repaired) {
                                          answer = repaired;
                                          answeredOn = QThread::currentThread();
                                      });
    ASSERT_TRUE(QTest::qWaitFor([&] { return answer.has_value(); }, 30'000));
    EXPECT_TRUE(answer->has_value());
    EXPECT_EQ(answeredOn, QThread::currentThread());
    EXPECT_EQ(paymentCount(folder.filePath(u"Konto.sqlite"_s)), 1);
    EXPECT_TRUE(QFileInfo::exists(folder.filePath(u"Konto-corrupt.sqlite"_s)));
}

// With the model, nothing of the damaged file's own schema survives: the program's tables take
// its rows, and the file keeps the place, the mode and the owner of the one it replaces.
TEST(StoreRepair, WithTheModelOnlyTheRowsComeBackInTheFilesModeAndOwner)
{
    QTemporaryDir folder;
    const QString path = folder.filePath(u"Konto.sqlite"_s);
    writeSmallDocument(path, documentModel());
    sqlite(path, u"CREATE TRIGGER t AFTER UPDATE ON BasePayment BEGIN SELECT 1; END; "
                 "CREATE VIEW v AS SELECT 1; CREATE TABLE Extra (a); "
                 "CREATE INDEX e ON BasePayment (lower(message)); "
                 "ALTER TABLE Tag ADD COLUMN extra TEXT"_s);
    ASSERT_EQ(paymentCount(path), -1);
    for (const QFile::Permissions mode :
         {QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther,
          QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::WriteGroup}) {
        ASSERT_TRUE(QFile::setPermissions(path, mode));
        const QFileInfo file(path);
        const auto permissions = file.permissions();
        const uint owner = file.ownerId();
        const uint group = file.groupId();

        ASSERT_TRUE(StoreRepair::repair(folder.path(), u"Konto.sqlite"_s, u"Konto-corrupt.sqlite"_s,
                                        documentModel()));
        EXPECT_EQ(paymentCount(path), 1);
        EXPECT_EQ(sqlite(path, u"SELECT count(*) FROM sqlite_master WHERE type IN "
                               "('trigger', 'view') OR name IN ('Extra', 'e')"_s),
                  u"0"_s);
        const QFileInfo after(path);
        EXPECT_EQ(after.permissions(), permissions);
        EXPECT_EQ(after.ownerId(), owner);
        EXPECT_EQ(after.groupId(), group);
    }
}

// SQLite reads the journals beside a store by itself; the repair copies them first, and never
// through a link, from a FIFO (which would block it for good) or from a device.
TEST(StoreRepair, ReadsOnlyRegularFilesAndRenamesNothingOtherwise)
{
    enum class Planted { fifo, linkToZero, linkToFile };
    const struct {
        const char *name;
        const char *suffix;
        Planted kind;
    } cases[] = {
        {"FIFO as the journal", "-journal", Planted::fifo},
        {"link to /dev/zero as the shared memory", "-shm", Planted::linkToZero},
        {"link to another file as the log", "-wal", Planted::linkToFile},
        {"link as the document", "", Planted::linkToFile},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir folder;
        const QString path = folder.filePath(u"Konto.sqlite"_s);
        writeSmallDocument(path, documentModel());
        const QString planted = path + QString::fromLatin1(c.suffix);
        if (planted == path) {
            ASSERT_TRUE(QFile::rename(path, folder.filePath(u"elsewhere.sqlite"_s)));
        }
        const QByteArray name = QFile::encodeName(planted);
        const QByteArray other = QFile::encodeName(
            planted == path ? folder.filePath(u"elsewhere.sqlite"_s) : folder.filePath(u"other"_s));
        if (c.kind == Planted::linkToFile && planted != path) {
            writeSmallDocument(QString::fromLocal8Bit(other), documentModel());
        }
        switch (c.kind) {
        case Planted::fifo:
            ASSERT_EQ(::mkfifo(name.constData(), 0600), 0);
            break;
        case Planted::linkToZero:
            ASSERT_EQ(::symlink("/dev/zero", name.constData()), 0);
            break;
        case Planted::linkToFile:
            ASSERT_EQ(::symlink(other.constData(), name.constData()), 0);
            break;
        }
        const QStringList before = filesIn(folder.path());

        const auto repaired = StoreRepair::repair(folder.path(), u"Konto.sqlite"_s,
                                                  u"Konto-corrupt.sqlite"_s, documentModel());
        ASSERT_FALSE(repaired.has_value());
        EXPECT_EQ(repaired.error(), StoreRepair::Error::notRegularFile);
        EXPECT_EQ(filesIn(folder.path()), before);
    }
}

// A disk that fills up during the copy: the recovered file could not take every row, so the
// repair fails and changes nothing, instead of reporting success with rows missing.
TEST(StoreRepair, AWriteThatFailsFailsTheRepairAndChangesNothing)
{
    QTemporaryDir folder;
    const QString path = folder.filePath(u"Konto.sqlite"_s);
    writeStore(path, documentModel(), [](platform::ObjectContext &context) {
        for (int index = 0; index < 400; ++index)
            context.insertObject(u"Payment"_s)->setValue(u"message"_s, QString(200, u'x'));
    });
    // Small pages, so that the damaged file takes less room than the recovered one will: the
    // limit below lets the copy of the former through and stops the latter.
    sqlite(path, u"PRAGMA page_size = 512; VACUUM"_s);
    const QByteArray damaged = fileBytes(path);
    const QString empty = folder.filePath(u"empty/Empty.sqlite"_s);
    QDir().mkpath(QFileInfo(empty).path());
    ASSERT_TRUE(platform::PersistentStore::open(empty, documentModel()).has_value());
    const qint64 emptySize = QFileInfo(empty).size();
    ASSERT_TRUE(QDir(QFileInfo(empty).path()).removeRecursively());
    const qint64 room = std::max<qint64>(damaged.size(), emptySize) + 16 * 1024;
    // The messages alone would not fit beside the tables of an empty store.
    ASSERT_GT(emptySize + 400 * 200, room);

    // No file of this process may grow past `room` while the repair runs: a full disk, as far
    // as the repair can tell.
    const auto previousSignal = std::signal(SIGXFSZ, SIG_IGN);
    rlimit previous{};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &previous), 0);
    rlimit limited = previous;
    limited.rlim_cur = rlim_t(room);
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &limited), 0);
    const auto repaired = StoreRepair::repair(folder.path(), u"Konto.sqlite"_s,
                                              u"Konto-corrupt.sqlite"_s, documentModel());
    ::setrlimit(RLIMIT_FSIZE, &previous);
    std::signal(SIGXFSZ, previousSignal);

    ASSERT_FALSE(repaired.has_value());
    EXPECT_EQ(repaired.error(), StoreRepair::Error::writeFailed);
    EXPECT_EQ(filesIn(folder.path()), QStringList{u"Konto.sqlite"_s});
    EXPECT_EQ(fileBytes(path), damaged);
}

// A file stretched (sparsely: no disk is used) far past the pages its header counts, or far past
// the disk space it takes, is refused before anything is copied. A little past them, the repair
// copies no more than the pages where the header's count can be true, and otherwise no more
// than the disk holds of the file (a header that counts no pages, more pages than the file has,
// or whose count SQLite ignores, as its change counter does not match): under a limit on the
// size of any file written that a copy of the holes would pass, the repair succeeds.
TEST(StoreRepair, CopiesOnlyWhatThePagesOrTheDiskHoldAndRefusesAFileStretchedFarPastThem)
{
    constexpr qint64 megabyte = 1024 * 1024;
    constexpr qint64 gigabyte = 1024 * megabyte;
    enum class Header { true_, noPages, morePages, countIgnored };
    const struct {
        const char *name;
        Header header;
        qint64 size;
        std::optional<StoreRepair::Error> error;
    } cases[] = {
        {"32 MB past its pages", Header::true_, 32 * megabyte, std::nullopt},
        {"32 MB past, no pages counted", Header::noPages, 32 * megabyte, std::nullopt},
        {"32 MB past, more pages counted", Header::morePages, 32 * megabyte, std::nullopt},
        {"32 MB past, count ignored", Header::countIgnored, 32 * megabyte, std::nullopt},
        {"stretched to 50 GB", Header::true_, 50 * gigabyte, StoreRepair::Error::fileTooLarge},
        {"stretched to 1 GB, no pages counted", Header::noPages, gigabyte,
         StoreRepair::Error::fileTooLarge},
        {"stretched to 1 GB, more pages counted", Header::morePages, gigabyte,
         StoreRepair::Error::fileTooLarge},
        {"stretched to 15 TB, count ignored", Header::countIgnored, 15 * 1024 * gigabyte,
         StoreRepair::Error::fileTooLarge},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir folder;
        const QString path = folder.filePath(u"Konto.sqlite"_s);
        writeSmallDocument(path, documentModel());
        const qint64 pages = QFileInfo(path).size();
        switch (c.header) {
        case Header::true_:
            break;
        case Header::noPages:
            overwrite(path, 28, QByteArray(4, '\0'));
            break;
        case Header::morePages:
            overwrite(path, 28, QByteArray("\x7f\xff\xff\xff", 4));
            break;
        case Header::countIgnored:
            overwrite(path, 92, QByteArray("\xff\xff\xff\xff", 4));
            break;
        }
        const QByteArray head = fileBytes(path);
        const qint64 size = c.size < gigabyte ? pages + c.size : c.size;
        if (::truncate(QFile::encodeName(path).constData(), off_t(size)) != 0) {
            ADD_FAILURE() << "the file system takes no file of " << size << " bytes";
            continue;
        }

        // A file of this process that would grow past the pages and a margin fails its write.
        const auto previousSignal = std::signal(SIGXFSZ, SIG_IGN);
        rlimit previous{};
        ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &previous), 0);
        rlimit limited = previous;
        limited.rlim_cur = rlim_t(pages + megabyte);
        ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &limited), 0);
        const auto repaired = StoreRepair::repair(folder.path(), u"Konto.sqlite"_s,
                                                  u"Konto-corrupt.sqlite"_s, documentModel());
        ::setrlimit(RLIMIT_FSIZE, &previous);
        std::signal(SIGXFSZ, previousSignal);

        if (!c.error) {
            ASSERT_TRUE(repaired.has_value()) << int(repaired.error());
            EXPECT_TRUE(repaired->isComplete());
            EXPECT_LT(QFileInfo(path).size(), size);
            EXPECT_EQ(paymentCount(path), 1);
            EXPECT_EQ(filesIn(folder.path()),
                      (QStringList{u"Konto-corrupt.sqlite"_s, u"Konto.sqlite"_s}));
            continue;
        }
        ASSERT_FALSE(repaired.has_value());
        EXPECT_EQ(repaired.error(), *c.error);
        EXPECT_EQ(filesIn(folder.path()), QStringList{u"Konto.sqlite"_s});
        EXPECT_EQ(QFileInfo(path).size(), size);
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        EXPECT_EQ(file.read(head.size()), head);
    }
}

// The table of payments points at the same pages again and again: the repair reads each row
// once, says that the table could not be read whole, and the recovered file opens.
TEST(StoreRepair, ALoopingTableIsReadOnceAndSaidToBeCutShort)
{
    QTemporaryDir folder;
    const QString path = folder.filePath(u"Konto.sqlite"_s);
    writeStore(path, documentModel(), [](platform::ObjectContext &context) {
        for (int index = 0; index < 300; ++index)
            context.insertObject(u"Payment"_s)->setValue(u"message"_s, QString(100, u'x'));
    });
    ASSERT_EQ(makeTableLoop(path, u"BasePayment"_s), QString());

    const auto repaired = StoreRepair::repair(folder.path(), u"Konto.sqlite"_s,
                                              u"Konto-corrupt.sqlite"_s, documentModel());
    ASSERT_TRUE(repaired.has_value());
    EXPECT_FALSE(repaired->isComplete());
    EXPECT_EQ(repaired->tablesCutShort, QStringList{u"BasePayment"_s});
    const qsizetype payments = paymentCount(path);
    EXPECT_GT(payments, 0);
    EXPECT_LT(payments, 300);
    EXPECT_GE(repaired->copiedRows, payments);
}
