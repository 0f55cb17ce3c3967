#include "../model/migrationstores.h"

#include <app/document.h>
#include <app/documentcontroller.h>
#include <app/documentwindow.h>
#include <model/debitaccount.h>
#include <model/olddocumentmodels.h>
#include <platform/store/objectcontext.h>
#include <platform/store/persistentstore.h>
#include <platform/userdefaults.h>
#include <ui/localizedstrings.h>

#include <QAbstractButton>
#include <QFile>
#include <QMessageBox>
#include <QPointer>
#include <QTimer>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace tarnwick {
namespace {

class Controller : public ::testing::Test {
protected:
    void SetUp() override
    {
        DocumentController::Services services;
        services.askNewDocumentPath = [this](const QString &title) {
            log.append(u"ask "_s + title);
            return chosenPath;
        };
        services.runAlert = [this](const AlertDescription &alert) {
            log.append(u"alert "_s + alert.informativeText);
            return 0;
        };
        services.installPlugin = [this](const QString &path) { log.append(u"install "_s + path); };
        services.showMigrationWindow = [this] {
            log.append(u"migration window"_s);
            return std::function<void()>([this] { log.append(u"migration window closed"_s); });
        };
        services.showDocument = [this](Document &) { log.append(u"show"_s); };
        services.documentServices.runAlert = [this](const AlertDescription &alert) {
            log.append(u"document alert "_s + alert.messageText);
            return 0;
        };
        controller = std::make_unique<DocumentController>(defaults, services);
    }

    QString path(const QString &name) const { return folder.filePath(name); }
    Document *open(const QString &file)
    {
        Document *opened = nullptr;
        controller->openDocument(path(file), true,
                                 [&](Document *document, bool, const auto &error) {
                                     EXPECT_FALSE(error.has_value());
                                     opened = document;
                                 });
        return opened;
    }
    std::optional<QUrl> lastOpened() const
    {
        return defaults.value<QUrl>(u"documents.last_opened_url"_s);
    }

    QTemporaryDir folder;
    platform::UserDefaults defaults{folder.filePath(u"defaults.json"_s)};
    std::optional<QString> chosenPath;
    QStringList log;
    std::unique_ptr<DocumentController> controller;
};

TEST_F(Controller, NewDocumentsComeOnlyFromTheSaveDialogAndReplaceTheChosenFile)
{
    controller->newDocumentWithSavePanel();
    EXPECT_EQ(log, (QStringList{u"ask "_s + LocalizedStrings::lookup(u"general.save_new"_s)}));
    EXPECT_TRUE(controller->documents().isEmpty());
    EXPECT_FALSE(lastOpened());

    const QString target = path(u"Zahlungen.tarnwick"_s);
    QFile existing(target);
    ASSERT_TRUE(existing.open(QIODevice::WriteOnly));
    existing.write("not a store");
    existing.close();
    chosenPath = target;
    controller->newDocumentWithSavePanel();
    ASSERT_EQ(controller->documents().size(), 1);
    Document *document = controller->currentDocument();
    ASSERT_NE(document->managedObjectContext(), nullptr);
    EXPECT_EQ(document->filePath(), target);
    EXPECT_EQ(lastOpened(), QUrl::fromLocalFile(target));
    EXPECT_EQ(log.last(), u"show"_s);
}

TEST_F(Controller, OnlyTheExactPluginExtensionGoesToTheInstaller)
{
    bool called = false;
    controller->openDocument(path(u"x.qzplugin"_s), true,
                             [&](Document *, bool, const auto &) { called = true; });
    EXPECT_FALSE(called);
    EXPECT_EQ(log, (QStringList{u"install "_s + path(u"x.qzplugin"_s)}));

    Document *opened = open(u"x.QZPLUGIN"_s);
    ASSERT_NE(opened, nullptr);
    EXPECT_EQ(log.size(), 2);
    EXPECT_EQ(log.last(), u"show"_s);
}

TEST_F(Controller, AnEditIsWrittenAndReadBackAfterReopening)
{
    Document *document = open(u"a.tarnwick"_s);
    ASSERT_NE(document, nullptr);
    document->managedObjectContext()->insert<DebitAccount>(u"DebitAccount"_s)->setName(u"Main"_s);
    ASSERT_TRUE(document->write(document->filePath()).has_value());
    document->close();
    QCoreApplication::processEvents();
    EXPECT_TRUE(controller->documents().isEmpty());

    Document *reopened = open(u"a.tarnwick"_s);
    ASSERT_NE(reopened, nullptr);
    const auto accounts = reopened->fetchDebitAccounts();
    ASSERT_TRUE(accounts.has_value());
    ASSERT_EQ(accounts->size(), 1);
    EXPECT_EQ(accounts->first()->name(), u"Main"_s);
    // Asking for an open file gives the same document.
    bool alreadyOpen = false;
    controller->openDocument(path(u"a.tarnwick"_s), false,
                             [&](Document *again, bool already, const auto &) {
                                 EXPECT_EQ(again, reopened);
                                 alreadyOpen = already;
                             });
    EXPECT_TRUE(alreadyOpen);
}

TEST_F(Controller, TheLastOpenedDocumentFollowsOpeningAndClosing)
{
    Document *a = open(u"a.tarnwick"_s);
    Document *b = open(u"b.tarnwick"_s);
    ASSERT_TRUE(a && b);
    EXPECT_EQ(lastOpened(), QUrl::fromLocalFile(path(u"b.tarnwick"_s)));
    b->close();
    EXPECT_EQ(lastOpened(), QUrl::fromLocalFile(path(u"a.tarnwick"_s)));
    a->close();
    EXPECT_FALSE(lastOpened());

    // Closing one that is not the recorded one leaves the record alone.
    Document *c = open(u"c.tarnwick"_s);
    Document *d = open(u"d.tarnwick"_s);
    ASSERT_TRUE(c && d);
    c->close();
    EXPECT_EQ(lastOpened(), QUrl::fromLocalFile(path(u"d.tarnwick"_s)));
    // At quit the document still open stays recorded for the next start.
    controller->setTerminated(true);
    d->close();
    EXPECT_EQ(lastOpened(), QUrl::fromLocalFile(path(u"d.tarnwick"_s)));
}

TEST_F(Controller, RecentFilesAreNewestFirstWithoutDoublesOrGoneFiles)
{
    for (const char *name : {"a.tarnwick", "b.tarnwick", "a.tarnwick"})
        ASSERT_NE(open(QString::fromLatin1(name)), nullptr);
    EXPECT_EQ(controller->recentDocuments(),
              (QStringList{path(u"a.tarnwick"_s), path(u"b.tarnwick"_s)}));
    for (Document *document : controller->documents())
        document->close();
    QFile::remove(path(u"b.tarnwick"_s));
    EXPECT_EQ(controller->recentDocuments(), QStringList{path(u"a.tarnwick"_s)});
}

TEST_F(Controller, AnOlderStoreIsConvertedAwayFromTheCallerBeforeItOpens)
{
    test::writeSmallDocument(path(u"old.tarnwick"_s), documentModelVersion1());
    Document *opened = nullptr;
    controller->openDocument(path(u"old.tarnwick"_s), true,
                             [&](Document *document, bool, const auto &error) {
                                 EXPECT_FALSE(error.has_value());
                                 opened = document;
                             });
    // The conversion has only begun when the call returns.
    EXPECT_EQ(opened, nullptr);
    EXPECT_EQ(log, (QStringList{u"migration window"_s}));
    ASSERT_TRUE(QTest::qWaitFor([&] { return opened != nullptr; }, 30000));
    EXPECT_EQ(log, (QStringList{u"migration window"_s, u"migration window closed"_s, u"show"_s}));
    const auto accounts = opened->fetchDebitAccounts();
    ASSERT_TRUE(accounts.has_value());
    ASSERT_EQ(accounts->size(), 1);
    EXPECT_EQ(accounts->first()->name(), u"Main"_s);
}

TEST_F(Controller, TheDocumentsObserverGoesBeforeItsContext)
{
    controller.reset();
    DocumentController::Services services;
    std::vector<bool> contextAtObserverEnd;
    class Watcher final : public QObject {
    public:
        Watcher(Document &document, std::vector<bool> &seen)
            : m_document(document)
            , m_seen(seen)
        {}
        ~Watcher() override { m_seen.push_back(m_document.managedObjectContext() != nullptr); }

    private:
        Document &m_document;
        std::vector<bool> &m_seen;
    };
    services.observeDocument = [&](Document &document) {
        document.setPaymentsObserver(std::make_unique<Watcher>(document, contextAtObserverEnd));
    };
    controller = std::make_unique<DocumentController>(defaults, services);
    Document *document = open(u"a.tarnwick"_s);
    ASSERT_NE(document, nullptr);
    EXPECT_NE(document->paymentsObserver(), nullptr);
    document->close();
    EXPECT_EQ(contextAtObserverEnd, std::vector<bool>{true});
}

TEST_F(Controller, AFailedWriteShowsItsAlertsAndClosesTheDocumentsWindows)
{
    controller.reset();
    QStringList shown;
    QStringList revealed;
    DocumentController::Services services;
    // Real message boxes, answered as a user would with their first button.
    services.documentServices.runAlert = [&](const AlertDescription &description) {
        const std::unique_ptr<QMessageBox> alert = description.makeAlert();
        QTimer::singleShot(0, alert.get(), [&shown, box = alert.get()] {
            shown.append(box->text());
            box->buttons().constFirst()->click();
        });
        return AlertDescription::runModal(*alert);
    };
    services.documentServices.revealFile = [&](const QString &path) { revealed.append(path); };
    services.documentServices.launch = [](const QString &, const QStringList &) { return true; };
    services.documentServices.documentsFolder = [this] {
        return std::optional<QString>(folder.path());
    };
    QPointer<DocumentWindowController> window;
    services.showDocument = [&](Document &document) {
        window = new DocumentWindowController(document, u"Zahlungen"_s);
        window->setAttribute(Qt::WA_DeleteOnClose);
        window->show();
    };
    controller = std::make_unique<DocumentController>(defaults, services);
    Document *document = open(u"a.tarnwick"_s);
    ASSERT_NE(document, nullptr);
    ASSERT_TRUE(window && window->isVisible());
    document->managedObjectContext()->insert<DebitAccount>(u"DebitAccount"_s);
    document->managedObjectContext()->store().failNextCommit(13);
    EXPECT_FALSE(document->write(path(u"a.tarnwick"_s)).has_value());
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
    EXPECT_FALSE(window && window->isVisible());
    EXPECT_TRUE(controller->documents().isEmpty());
    ASSERT_FALSE(shown.isEmpty());
    EXPECT_EQ(shown.first(), LocalizedStrings::lookup(u"errors.unexpected"_s));
    // The first answer writes the report, the next one shows it in the file manager.
    EXPECT_EQ(revealed, QStringList{folder.filePath(Document::reportFileName())});
}

TEST_F(Controller, RestoringDocumentsIsRefused)
{
    const platform::Error error = DocumentController::reopenRefusedError();
    EXPECT_EQ(error.domain, u"opening_documents"_s);
    EXPECT_EQ(error.code, 1);
}

} // namespace
} // namespace tarnwick
