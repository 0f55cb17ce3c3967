/*
 * Checks when DocumentAutosave writes a document: after a quiet delay following an edit, when the
 * document closes, and not at all without changes or after a failed write. Writes are counted
 * through the context's didSave signal, and what reached the disk is read by a second, read-only
 * document on the same file. An edit is taken up through the event loop, so tests process events
 * before asking whether a write is scheduled. One test moves time by hand, while the others use
 * the real clock with a delay that is very short or far too long to pass.
 */
#include <app/document.h>
#include <app/documentautosave.h>
#include <model/debitaccount.h>
#include <platform/store/objectcontext.h>
#include <platform/store/persistentstore.h>
#include <platform/timer.h>
#include <resources/localizedstrings.h>

#include <QCoreApplication>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace tarnwick {
namespace {

class Autosave : public ::testing::Test {
protected:
    // An open document whose writes are counted, autosaved after `delay`.
    DocumentAutosave &open(std::chrono::milliseconds delay)
    {
        DocumentServices services;
        services.runAlert = [this](const AlertDescription &alert) {
            alerts.append(alert.messageText);
            return 1; // close without a report
        };
        services.repair = [](const QString &, const QString &, const QString &,
                             DocumentServices::Repaired) {};
        services.documentsFolder = [] { return std::optional<QString>(); };
        document = std::make_unique<Document>(services);
        // EXPECT and not ASSERT, because an ASSERT can't be used in a function that returns a
        // value.
        EXPECT_TRUE(document->configurePersistentStore(path).has_value());
        QObject::connect(document->managedObjectContext(), &platform::ObjectContext::didSave,
                         [this] { ++writes; });
        return *new DocumentAutosave(*document, delay);
    }
    void addAccount(const QString &name)
    {
        document->managedObjectContext()->insert<DebitAccount>(u"DebitAccount"_s)->setName(name);
    }
    // The accounts in the file, as a document opened afresh finds them.
    QStringList accountsInFile() const
    {
        // Read-only beside the document, which keeps the file locked for writing.
        Document reopened;
        auto store = Document::openPersistentStore(path, nullptr,
                                                   platform::PersistentStore::Access::ReadOnly);
        // The marker keeps a file that can't be opened from looking like one without accounts,
        // which would satisfy the isEmpty() check below.
        if (!store || !reopened.adoptPersistentStore(std::move(*store)))
            return {u"unreadable"_s};
        QStringList names;
        if (const auto accounts = reopened.fetchDebitAccounts())
            for (const DebitAccount *account : *accounts)
                names.append(account->name().value_or(QString()));
        return names;
    }

    QTemporaryDir folder;
    // Built from folder, so it has to be declared after it.
    QString path = folder.filePath(u"Zahlungen.tarnwick"_s);
    std::unique_ptr<Document> document;
    // Successful saves. A commit that fails does not raise it.
    int writes = 0;
    QStringList alerts;
};

TEST_F(Autosave, AnEditIsWrittenOnceTheDocumentHasBeenLeftAlone)
{
    // Created before the document is opened. From here time moves through advance() alone, so the
    // limits can be tested to the millisecond.
    platform::ManualTime time;
    const std::chrono::milliseconds delay(200);
    DocumentAutosave &autosave = open(delay);
    addAccount(u"Main"_s);
    QCoreApplication::processEvents();
    EXPECT_TRUE(autosave.isScheduled());
    // At 199 of 200 ms nothing may be written yet; the one remaining millisecond below makes the
    // write due.
    time.advance(delay - std::chrono::milliseconds(1));
    QCoreApplication::processEvents();
    EXPECT_EQ(writes, 0);
    time.advance(std::chrono::milliseconds(1));
    QCoreApplication::processEvents();
    EXPECT_EQ(writes, 1);
    EXPECT_FALSE(document->managedObjectContext()->hasChanges());
    EXPECT_EQ(accountsInFile(), QStringList{u"Main"_s});

    // What the write itself stamped asks for nothing more.
    QCoreApplication::processEvents();
    // Another full delay passes. If the stamps set during the write counted as an edit, a second
    // write would show up here.
    time.advance(delay);
    QCoreApplication::processEvents();
    EXPECT_FALSE(autosave.isScheduled());
    EXPECT_EQ(writes, 1);
    // Closing writes unsaved edits, but there are none left, so the count stays at 1.
    document->close();
    EXPECT_EQ(writes, 1);
    EXPECT_TRUE(alerts.isEmpty());
}

TEST_F(Autosave, UnsavedEditsAreWrittenWhenTheDocumentCloses)
{
    // An hour can't pass during the test, so the write counted below must come from close()
    // itself, before it returns.
    open(std::chrono::hours(1));
    addAccount(u"Main"_s);
    document->close();
    EXPECT_EQ(writes, 1);
    EXPECT_EQ(accountsInFile(), QStringList{u"Main"_s});
}

TEST_F(Autosave, NothingIsWrittenWithoutAChange)
{
    DocumentAutosave &autosave = open(std::chrono::milliseconds(10));
    QCoreApplication::processEvents();
    EXPECT_FALSE(autosave.isScheduled());
    // Asked for directly, a save still does nothing while the context has no changes, and neither
    // does the close after it.
    autosave.saveNow();
    document->close();
    EXPECT_EQ(writes, 0);
}

TEST_F(Autosave, AFailedWriteIsHandledByTheDocumentOnceAndNotTriedAgain)
{
    DocumentAutosave &autosave = open(std::chrono::milliseconds(10));
    bool closed = false;
    QObject::connect(document.get(), &Document::closed, [&] { closed = true; });
    addAccount(u"Main"_s);
    // Armed before the event loop runs, so the first automatic write is the one that fails.
    document->managedObjectContext()->store().failNextCommit(10);
    // There is no manual time here: the wait runs the event loop until the 10 ms delay has passed
    // and the failure has closed the document. The ten seconds are just an upper limit.
    ASSERT_TRUE(QTest::qWaitFor([&] { return closed; }, 10000));
    EXPECT_TRUE(autosave.hasFailed());
    EXPECT_FALSE(autosave.isScheduled());
    // Gives a retry or a second alert the chance to appear before they are counted.
    QCoreApplication::processEvents();
    // The write-failure alert, once; the closing that follows it writes nothing more.
    EXPECT_EQ(alerts, QStringList{LocalizedStrings::lookup(u"errors.unexpected"_s)});
    EXPECT_EQ(writes, 0);
    EXPECT_TRUE(accountsInFile().isEmpty());
}

} // namespace
} // namespace tarnwick
