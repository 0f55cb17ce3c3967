#include <support/platform/migrationstores.h>
#include <support/qstringprinter.h>

#include <app/document.h>
#include <app/documentcontroller.h>
#include <model/basepayment.h>
#include <model/debitaccount.h>
#include <platform/store/objectcontext.h>
#include <platform/store/persistentstore.h>
#include <platform/userdefaults.h>
#include <resources/localizedstrings.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <sqlite3.h>
#include <sys/mount.h>

#include <cerrno>
#include <cstring>

using namespace Qt::StringLiterals;

namespace tarnwick {
namespace {

QString heldText(const char *key)
{
    return LocalizedStrings::lookup(QString::fromLatin1(key));
}

/// Alerts answered with their first button, each kept as its title and text.
struct HeldAlerts {
    QStringList titles;
    QStringList texts;

    DocumentServices services()
    {
        DocumentServices services;
        services.runAlert = [this](const AlertDescription &alert) {
            titles.append(alert.messageText);
            texts.append(alert.informativeText);
            return 0;
        };
        services.documentsFolder = [] { return std::optional<QString>(); };
        return services;
    }
};

// A change that finds no room, or a file system mounted read-only, is kept as one that meets an
// unwritable folder is: the document turns read-only saying why, and writes it later. Any other
// failure still closes the document with the write-failure alert, also where the system's error
// noted for an earlier failure would say no room.
TEST(HeldChanges, AWriteThatFindsNoRoomOrAReadOnlyFileSystemIsKept)
{
    const char *noRoom = "document.read_only.reason.no_room";
    const char *readOnly = "document.read_only.reason.read_only_file_system";
    const struct {
        const char *name;
        int sqliteCode;
        int systemError;
        const char *reason;
        const char *alert;
    } cases[] = {
        {"disk full", SQLITE_FULL, 0, noRoom, "errors.document_no_room.description"},
        {"no room for the journal", SQLITE_CANTOPEN, ENOSPC, noRoom,
         "errors.document_no_room.description"},
        {"quota used up", SQLITE_IOERR, EDQUOT, noRoom, "errors.document_no_room.description"},
        {"mounted read-only", SQLITE_IOERR, EROFS, readOnly,
         "errors.document_read_only_file_system.description"},
        {"input/output error", SQLITE_IOERR, EIO, nullptr, "errors.error_write_db"},
        {"another failure after one without room", SQLITE_CONSTRAINT, ENOSPC, nullptr,
         "errors.error_write_db"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir folder;
        const QString file = folder.filePath(u"Konto.tarnwick2"_s);
        HeldAlerts alerts;
        Document document(alerts.services());
        ASSERT_TRUE(document.configurePersistentStore(file));
        ASSERT_TRUE(document.write(file));
        const QByteArray before = test::fileBytes(file);
        DebitAccount::create(*document.managedObjectContext())->setName(u"Lohnkonto"_s);
        document.managedObjectContext()->store().failNextCommit(c.sqliteCode, c.systemError);

        EXPECT_FALSE(document.write(file).has_value());
        ASSERT_EQ(alerts.texts.size(), 1);
        EXPECT_EQ(alerts.texts.first(), heldText(c.alert));
        EXPECT_EQ(test::fileBytes(file), before);
        if (!c.reason) {
            EXPECT_TRUE(document.isClosed());
            continue;
        }
        EXPECT_FALSE(document.isClosed());
        EXPECT_TRUE(document.isWritingPaused());
        EXPECT_TRUE(document.isReadOnly());
        EXPECT_TRUE(document.holdsUnwrittenChanges());
        EXPECT_EQ(document.readOnlyReason(), heldText(c.reason));
        EXPECT_EQ(alerts.titles.first(),
                  LocalizedStrings::formatValue(u"errors.document_read_only.title"_s,
                                                u"Konto.tarnwick2"_s));

        // Once the file takes it, the change is in it; the user is told no second time.
        EXPECT_TRUE(document.saveChanges());
        EXPECT_FALSE(document.holdsUnwrittenChanges());
        EXPECT_EQ(document.readOnlyReason(), heldText("document.read_only.reason.writable_again"));
        EXPECT_EQ(alerts.texts.size(), 1);
        document.close();
        Document again;
        ASSERT_TRUE(again.configurePersistentStore(file));
        const auto accounts = again.fetchDebitAccounts();
        ASSERT_TRUE(accounts.has_value());
        ASSERT_EQ(accounts->size(), 1);
        EXPECT_EQ(accounts->first()->name(), std::optional<QString>(u"Lohnkonto"_s));
    }
}

// The question that goes by itself: the program's own alert is taken away unanswered.
TEST(HeldChanges, TheSystemsDismissibleAlertGoesWhenAskedTo)
{
    const DocumentServices system = DocumentServices::system();
    ASSERT_TRUE(system.runDismissibleAlert);
    bool handed = false;
    const int answer = system.runDismissibleAlert(
        {u"Frage"_s, u"Text"_s, AlertDescription::Style::warning, {u"Eins"_s, u"Zwei"_s}},
        [&handed](std::function<void()> dismiss) {
            handed = true;
            QTimer::singleShot(0, qApp, dismiss);
        });
    EXPECT_TRUE(handed);
    EXPECT_EQ(answer, -1);
}

/// A file system of its own, a little larger than the document, that a test can fill: a tmpfs
/// mounted for the test's scope where the test may mount one (as root, as CI runs).
class SmallDisk : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(top.isValid());
        ASSERT_TRUE(QDir().mkpath(place));
        if (::mount("tmpfs", QFile::encodeName(place).constData(), "tmpfs", MS_NOSUID | MS_NODEV,
                    options) != 0)
            GTEST_SKIP() << "no file system of its own can be mounted here: "
                         << std::strerror(errno);
        mounted = true;
        {
            Document writer;
            ASSERT_TRUE(writer.configurePersistentStore(file));
            platform::ObjectContext &context = *writer.managedObjectContext();
            DebitAccount *account = DebitAccount::create(context);
            account->setName(u"Lohnkonto"_s);
            account->setIsDone(true);
            account->setIsActive(true);
            for (int i = 0; i < 3; ++i) {
                Payment *payment = Payment::insertNew(context);
                payment->setDebitAccount(account);
                payment->setIsActive(true);
            }
            ASSERT_TRUE(writer.write(file));
            writer.close();
        }
        services.autosaveDelay = std::chrono::hours(1);
        services.openingWindowDelay = std::chrono::hours(1);
        services.runAlert = [this](const AlertDescription &alert) {
            openAlerts.append(alert.messageText);
            return 0;
        };
        services.documentServices = alerts.services();
        controller = std::make_unique<DocumentController>(defaults, services);
    }

    void TearDown() override
    {
        controller.reset();
        if (mounted)
            ::umount2(QFile::encodeName(place).constData(), MNT_DETACH);
    }

public:
    /// Takes every file the disk may still make.
    void fillFiles() const
    {
        for (int i = 0;; ++i) {
            QFile filler(place + u"/filler-%1"_s.arg(i));
            if (!filler.open(QIODevice::WriteOnly))
                break;
        }
    }
    void removeFilledFiles() const
    {
        for (const QString &name : QDir(place).entryList({u"filler-*"_s}, QDir::Files))
            ASSERT_TRUE(QFile::remove(place + u'/' + name));
    }

    /// Fills what room is left with a file of its own.
    void fill() const
    {
        QFile filler(place + u"/filler"_s);
        ASSERT_TRUE(filler.open(QIODevice::WriteOnly));
        const QByteArray block(4096, 'x');
        while (filler.write(block) == block.size() && filler.flush()) {
        }
        filler.close();
    }

    void removeFiller() const { ASSERT_TRUE(QFile::remove(place + u"/filler"_s)); }

protected:
    /// Deletes a payment on the disk filled as \a filling fills it: the deletion stays in the
    /// document, which turns read-only saying the disk is full instead of closing without it,
    /// and is written without the user doing anything more once \a makingRoom has made room.
    void deleteOnAFullDisk(void (SmallDisk::*filling)() const,
                           void (SmallDisk::*makingRoom)() const)
    {
        Document *document = nullptr;
        controller->openDocument(
            file, false, [&document](Document *opened, bool, const auto &) { document = opened; });
        ASSERT_NE(document, nullptr);
        ASSERT_FALSE(document->isReadOnly());
        ASSERT_EQ(payments(*document), 3);
        ASSERT_NO_FATAL_FAILURE((this->*filling)());
        const QByteArray before = test::fileBytes(file);

        const auto all = document->managedObjectContext()->fetch(Payment::fetchRequest());
        ASSERT_TRUE(all.has_value());
        document->managedObjectContext()->deleteObject(all->first());
        EXPECT_FALSE(document->saveChanges());

        EXPECT_FALSE(document->isClosed());
        EXPECT_TRUE(document->isReadOnly());
        EXPECT_TRUE(document->holdsUnwrittenChanges());
        EXPECT_EQ(payments(*document), 2);
        EXPECT_EQ(document->readOnlyReason(), heldText("document.read_only.reason.no_room"));
        EXPECT_EQ(alerts.texts, QStringList{heldText("errors.document_no_room.description")});
        EXPECT_EQ(test::fileBytes(file), before);

        ASSERT_NO_FATAL_FAILURE((this->*makingRoom)());
        EXPECT_TRUE(
            QTest::qWaitFor([document] { return !document->holdsUnwrittenChanges(); }, 120000));
        EXPECT_EQ(document->readOnlyReason(), heldText("document.read_only.reason.writable_again"));
        EXPECT_EQ(alerts.texts.size(), 1);
        document->closeDB();
        ASSERT_TRUE(document->isClosed());

        Document again;
        ASSERT_TRUE(again.configurePersistentStore(file));
        EXPECT_EQ(payments(again), 2);
        EXPECT_TRUE(openAlerts.isEmpty());
    }

    qsizetype payments(Document &document) const
    {
        const auto fetched = document.managedObjectContext()->fetch(Payment::fetchRequest());
        return fetched ? fetched->size() : -1;
    }

    const char *options = "size=1m,mode=0755";
    QTemporaryDir top;
    const QString place = top.filePath(u"Disk"_s);
    const QString file = place + u"/Konto.tarnwick2"_s;
    bool mounted = false;
    platform::UserDefaults defaults{top.filePath(u"defaults.json"_s)};
    DocumentController::Services services;
    std::unique_ptr<DocumentController> controller;
    QStringList openAlerts;
    HeldAlerts alerts;
};

// A payment deleted on a full disk.
TEST_F(SmallDisk, ADeletionOnAFullDiskIsWrittenOnceThereIsRoom)
{
    deleteOnAFullDisk(&SmallDisk::fill, &SmallDisk::removeFiller);
}

/// The same disk with room for only a few files.
class SmallDiskOfFewFiles : public SmallDisk {
protected:
    void SetUp() override
    {
        options = "size=1m,nr_inodes=64,mode=0755";
        SmallDisk::SetUp();
    }
};

// A save makes its journal as a new file beside the document: a disk that has no file left for
// it has no room for the change either, and the change is kept.
TEST_F(SmallDiskOfFewFiles, AChangeWithoutAFileLeftForItsJournalIsKept)
{
    deleteOnAFullDisk(&SmallDisk::fillFiles, &SmallDisk::removeFilledFiles);
}

} // namespace
} // namespace tarnwick
