/*
 * Gives window tests a Document on a store inside a temporary folder and helpers to fill and
 * inspect it. SetUp builds the document with the alert handler from services() before it
 * configures the store, so alerts raised while opening land in the list too. Tests add accounts
 * through the context, look up open windows by class and call settle() after closing some.
 */
#pragma once

#include <app/document.h>
#include <app/documentscenes.h>
#include <model/debitaccount.h>
#include <platform/store/objectcontext.h>
#include <ui/documentwindow.h>

#include <QCoreApplication>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

namespace tarnwick::test {

/// An open document in a temporary file whose alerts are recorded and answered with the first
/// button, with the windows of a document registered.
class DocumentWindowsTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { registerDocumentScenes(); }

    void SetUp() override
    {
        ASSERT_TRUE(folder.isValid());
        document = std::make_unique<Document>(services());
        ASSERT_TRUE(
            document->configurePersistentStore(folder.filePath(QStringLiteral("Konto.tarnwick"))));
    }
    void TearDown() override
    {
        // The document goes first, while the folder and the alert list its handler writes to still
        // exist; the deletions this queued are then delivered by hand, as no event loop runs here.
        document.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    DocumentServices services()
    {
        DocumentServices made;
        made.runAlert = [this](const AlertDescription &alert) {
            alerts.append(alert);
            return 0;
        };
        return made;
    }

    platform::ObjectContext &context() { return *document->managedObjectContext(); }

    DebitAccount *account(const QString &name, bool done, bool active = true)
    {
        DebitAccount *made = DebitAccount::create(context());
        made->setName(name);
        made->setIsDone(done);
        made->setIsActive(active);
        return made;
    }

    /// The document's windows of class T.
    template<class T>
    QList<T *> windows() const
    {
        QList<T *> found;
        for (DocumentWindowController *window : document->windowControllers())
            if (auto *typed = dynamic_cast<T *>(window))
                found.append(typed);
        return found;
    }

    /// Lets windows that closed go.
    static void settle()
    {
        QCoreApplication::processEvents();
        // processEvents() called outside a running event loop leaves deferred deletions queued, so
        // they are sent explicitly.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    QTemporaryDir folder;
    QList<AlertDescription> alerts;
    std::unique_ptr<Document> document;
};

} // namespace tarnwick::test
