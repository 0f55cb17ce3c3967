#pragma once

#include "documentautosave.h"
#include "documentservices.h"

#include <model/migrationmanager.h>
#include <platform/result.h>
#include <ui/alertdescription.h>

#include <QHash>
#include <QList>
#include <QStringList>
#include <QObject>
#include <QSet>
#include <QString>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

namespace tarnwick {

class Document;

namespace platform {
class PersistentStore;
class StoreOpenInterruption;
class UserDefaults;
} // namespace platform

/// Decides how files become open documents: new ones only through a save dialog, plug-in
/// bundles handed to their installer, older stores converted away from the main thread before
/// they open. It keeps "documents.last_opened_url" for the next start.
class DocumentController final : public QObject {
public:
    /// The document type of new documents.
    static constexpr const char *documentType = "brevandor.tarnwick2";

    /// Converts one file's store to the current model version.
    using Migration = std::function<platform::Expected<void, MigrationManager::Failure>()>;

    struct Services {
        /// Asks where a new document goes; none when the user cancels.
        std::function<std::optional<QString>(const QString &title)> askNewDocumentPath;
        /// Shows an alert modally and gives the chosen button's position.
        std::function<int(const AlertDescription &alert)> runAlert;
        /// Installs a plug-in bundle (left to the scripting side; nothing happens without one).
        std::function<void(const QString &path)> installPlugin;
        /// Shows the window that stays up while a document is converted; closed when it ends.
        std::function<std::function<void()>()> showMigrationWindow;
        /// Shows that the document of that name is being opened, with a button that calls
        /// `cancel`; the function it gives closes the window. Shown only for an open that takes
        /// `openingWindowDelay`.
        std::function<std::function<void()>(const QString &name, std::function<void()> cancel)>
            showOpeningWindow;
        std::chrono::milliseconds openingWindowDelay{500};
        /// Called for each document as it opens, to attach what watches its payments.
        std::function<void(Document &document)> observeDocument;
        /// Called for each document opened with display on, to make and show its windows.
        std::function<void(Document &document)> showDocument;
        /// What each document is given.
        DocumentServices documentServices;
        /// How long a document's context stays unchanged before its changes are written.
        std::chrono::milliseconds autosaveDelay = DocumentAutosave::defaultDelay;
        /// The conversion the file at a path needs before it opens, or none when its store is
        /// current; it runs on another thread. Without one, the shipped conversion is used.
        std::function<std::optional<Migration>(const QString &path)> migrationFor;
        /// Opens a document's store on the open's own thread; without one,
        /// `Document::openPersistentStore`.
        std::function<platform::Result<std::shared_ptr<platform::PersistentStore>>(
            const QString &path, platform::StoreOpenInterruption *interruption)>
            openStore;
    };

    /// The document (or null), whether it was open already, and the failure.
    using Completion = std::function<void(Document *document, bool alreadyOpen,
                                          const std::optional<platform::Error> &error)>;

    DocumentController(platform::UserDefaults &defaults, Services services,
                       QObject *parent = nullptr);
    ~DocumentController() override;

    /// Asks for a place, replaces whatever file is there with a new empty document and opens it.
    void newDocumentWithSavePanel();
    /// Opens the file: a plug-in bundle goes to its installer (and `completion` is not called);
    /// a store of an earlier version is converted first on another thread, and when that fails
    /// the user is told and `completion` is not called; one whose file or folder the user may not
    /// write is not converted, and `completion` gets the error that says why and what to do. A
    /// path that names no file is refused: no open makes a document. The file's checks run on
    /// another thread as well, while this one goes on with its events until they end: the user may
    /// cancel an open that takes long, and a quit stops it. A damaged file, or one holding SQL of
    /// its own, is offered to be repaired. Opening a file while it is converted or opened waits for
    /// that.
    void openDocument(const QString &path, bool display, Completion completion);
    /// Restoring documents as they were at the last quit is refused with this error.
    static platform::Error reopenRefusedError();
    /// An open the user called off when asked (a repair declined); nothing is shown for it.
    static platform::Error userCancelledError();

    QList<Document *> documents() const;
    /// The files opened lately, newest first, at most `maximumRecentDocuments`; files that are
    /// gone are left out.
    QStringList recentDocuments() const;
    static constexpr qsizetype maximumRecentDocuments = 10;
    /// Forgets the files opened lately (File ▸ Open Recent ▸ Clear Menu).
    void clearRecentDocuments();
    /// The most recently opened document still open.
    Document *currentDocument() const;
    /// Whether the program may quit: each document that holds changes it cannot write for now
    /// asks first, and false when the user keeps one open.
    bool canQuit() const;
    /// Set when the program quits: every document's changes are written at once, and documents
    /// closing then leave the last opened one recorded.
    void setTerminated(bool terminated);
    bool isTerminated() const { return m_terminated; }

    /// Shows an error in the standard alert.
    void presentError(const platform::Error &error) const;

private:
    /// One open's "Opening…" window and its Cancel, from the store's checks until the
    /// document's windows show what they hold.
    class Progress;

    void openConverted(const QString &path, bool display, const Completion &completion);
    /// The document's store, opened with the file's checks on a thread of their own.
    platform::Result<std::shared_ptr<platform::PersistentStore>> openStoreAway(
        const QString &path, Progress &progress,
        platform::PersistentStore::Access access = platform::PersistentStore::Access::ReadWrite);
    /// Asks what to do with a document that another program has open for writing: open it
    /// read-only, wait for the other program to let it go, or leave it.
    platform::Result<std::shared_ptr<platform::PersistentStore>>
    openHeldElsewhere(const QString &path, Progress &progress);
    /// Waits, with the opening window and its Cancel, until no other program holds the
    /// document; false when the user cancelled or the program quits.
    bool waitForRelease(const QString &path, Progress &progress);
    /// Shows the windows of a document just opened and waits, with the opening window and its
    /// Cancel, until they hold what they show; false when the user cancelled or the program
    /// quits.
    bool showWindows(Document &document, Progress &progress);
    /// Opens the requests that waited for the open or conversion of `wanted`.
    void openWaiting(const QString &wanted, const QString &path);
    /// Ends the requests that waited for `wanted` as its open ended: with the document when it
    /// opened, called off when it did not, and not yet while the file is being repaired.
    void finishWaiting(const QString &wanted, const QString &path);
    /// Asks the user to wait for another program that has open the file of an earlier version
    /// that `wanted` names; the conversion starts anew once it lets go.
    void convertHeldElsewhere(const QString &path, const QString &wanted, bool display,
                              const Completion &completion);
    /// Tells why a conversion failed, or offers the repair of a file it refused.
    void conversionFailed(const QString &path, const MigrationManager::Failure &failure,
                          bool display, const Completion &completion);
    /// Asks whether to repair a file that holds SQL of its own or is damaged and, when the user
    /// agrees, repairs it and opens it again; false when nobody can be asked.
    bool offerRepair(const QString &path, const platform::Error &error, bool display,
                     const Completion &completion);
    void addDocument(Document *document);
    /// Notes the document as the last and a recent one, once its open has ended.
    void noteOpened(Document *document);
    void removeDocument(Document *document);
    void noteRecentDocument(const QString &path);
    std::optional<Migration> migrationFor(const QString &path) const;

    platform::UserDefaults &m_defaults;
    Services m_services;
    QList<Document *> m_documents;
    /// Each open document's file, which a closed document no longer tells.
    QHash<Document *, QString> m_paths;
    QHash<Document *, DocumentAutosave *> m_autosaves;
    /// An open asked for while its file is being converted.
    struct WaitingOpen {
        bool display = false;
        Completion completion;
    };
    /// The files being converted or opened, by canonical path, with the opens that wait for
    /// them.
    QHash<QString, QList<WaitingOpen>> m_converting;
    /// The files being repaired, by canonical path: the opens waiting for them stay waiting.
    QSet<QString> m_repairing;
    bool m_terminated = false;
};

} // namespace tarnwick
