#include "importer.h"

#include "loadoldprogressviewcontroller.h"

#include <import/importcontainer.h>

#include <model/documentmodel.h>
#include <model/managedobjectcontextobserver.h>
#include <model/organisingentities.h>
#include <platform/store/objectcontext.h>
#include <platform/store/persistentstore.h>
#include <resources/localizedstrings.h>
#include <ui/navigationviewcontroller.h>
#include <ui/storyboardscene.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QPointer>
#include <QUuid>

#include <filesystem>
#include <system_error>

using namespace Qt::StringLiterals;

namespace tarnwick {

namespace {

using platform::StoreError;

// A step that finds its importer still there keeps it until the step is done; the last
// reference must then go on the main thread, where the importer's screens live. It goes through
// a child of the application rather than the application itself: a release still queued at
// quit is then dropped with its target, before the application clears its own queue. Dropped
// there, under the lock of that queue, the importer's contexts would wait for the same lock to
// remove their own queued events, and the program would never end.
QObject *releaseTarget()
{
    const QString name = u"tarnwick.importer.releases"_s;
    QCoreApplication *application = QCoreApplication::instance();
    if (auto *found = application->findChild<QObject *>(name, Qt::FindDirectChildrenOnly))
        return found;
    auto *target = new QObject(application);
    target->setObjectName(name);
    return target;
}

void releaseOnMainThread(QObject *target, std::shared_ptr<Importer> importer)
{
    QMetaObject::invokeMethod(
        target, [importer = std::move(importer)]() mutable { importer.reset(); },
        Qt::QueuedConnection);
}

StoreError fileError(const QString &detail)
{
    return StoreError{StoreError::Code::FileOperationFailed, 0, detail};
}

void removeQuietly(const QString &path)
{
    (void)platform::PersistentStore::removeFiles(path);
}

// The new document is written beside the destination under a name of its own and only then
// renamed over it, in one step, so that a failure leaves a file already there as it was.
platform::Expected<void, StoreError> writeDocument(platform::PersistentStore &store,
                                                   const QString &destination)
{
    const QFileInfo target(destination);
    if (destination.isEmpty() || !target.absoluteDir().exists())
        return platform::Unexpected(fileError(destination));
    const QString temporary = target.absoluteDir().filePath(u".%1.%2.part"_s.arg(
        target.fileName(), QUuid::createUuid().toString(QUuid::WithoutBraces)));
    if (auto written = store.backup(temporary); !written) {
        removeQuietly(temporary);
        removeQuietly(temporary + u".backup-part"_s);
        // The user knows the destination, not the name of the file that was to replace it.
        StoreError error = written.error();
        error.detail = QDir::toNativeSeparators(destination);
        return platform::Unexpected(error);
    }
    std::error_code error;
    std::filesystem::rename(std::filesystem::path(QFile::encodeName(temporary).toStdString()),
                            std::filesystem::path(QFile::encodeName(destination).toStdString()),
                            error);
    if (error) {
        removeQuietly(temporary);
        return platform::Unexpected(
            fileError(destination + u": "_s + QString::fromStdString(error.message())));
    }
    // Journal files of the replaced document would be taken for the new one's.
    for (const QString &suffix : {u"-journal"_s, u"-wal"_s, u"-shm"_s})
        QFile::remove(destination + suffix);
    return {};
}

} // namespace

Importer::Importer(Files files)
    : m_files(std::move(files))
    , m_environment(ImportEnvironment::shared())
    , m_releaseTarget(releaseTarget())
{}

Importer::~Importer() = default;

ImporterDelegate *Importer::delegate() const
{
    const std::shared_ptr<ImporterDelegate *> locked = m_delegate.lock();
    return locked ? *locked : nullptr;
}

void Importer::setDelegate(ImporterDelegate *delegate)
{
    m_delegate = delegate ? delegate->weakReference() : std::weak_ptr<ImporterDelegate *>();
}

void Importer::setContainer(std::unique_ptr<ImportContainer> container)
{
    m_contextObserver.reset();
    m_container = std::move(container);
}

void Importer::createContainer(std::function<void()> completion)
{
    m_container = std::make_unique<ImportContainer>(documentModel());
    if (auto loaded = m_container->loadPersistentStores(); !loaded) {
        showError(ImportError::fromStoreError(loaded.error()));
        return;
    }
    m_contextObserver =
        std::make_unique<ManagedObjectContextObserver>(m_container->persistentStores().first());
    if (completion)
        completion();
}

void Importer::showError(const ImportError &error)
{
    alertThenGoBack(alertOf(error));
}

void Importer::showAlert(const QString &title, const QString &message)
{
    alertThenGoBack(AlertDescription{title, message, AlertDescription::Style::warning, {}});
}

void Importer::alertThenGoBack(const AlertDescription &alert)
{
    std::weak_ptr<Importer> weak = weak_from_this();
    QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        [weak, alert] {
            const std::shared_ptr<Importer> self = weak.lock();
            if (!self)
                return;
            ImporterDelegate *delegate = self->delegate();
            NavigationViewController *navigation = delegate ? delegate->navigation() : nullptr;
            if (self->m_environment.alerts)
                self->m_environment.alerts->runModal(alert,
                                                     navigation ? navigation->window() : nullptr);
            // The alert ran its own event loop: look again.
            delegate = self->delegate();
            navigation = delegate ? delegate->navigation() : nullptr;
            if (navigation)
                navigation->popController(NavigationViewController::WindowResize::ToFit,
                                          NavigationViewController::Animation::Animated);
        },
        Qt::QueuedConnection);
}

void Importer::progressStep(const QString &text, Replacing replacing, std::function<void()> action)
{
    ImporterDelegate *delegate = this->delegate();
    NavigationViewController *navigation = delegate ? delegate->navigation() : nullptr;
    if (navigation) {
        if (auto *progress =
                qobject_cast<LoadOldProgressViewController *>(navigation->topController())) {
            progress->statusLabel()->setText(text);
            action();
            return;
        }
    }
    std::unique_ptr<LoadOldProgressViewController> screen =
        StoryboardScene::instantiateController(StoryboardScene::LoadOld::oldProgress());
    QPointer<LoadOldProgressViewController> shown = screen.get();
    if (delegate)
        delegate->show(std::move(screen), replacing, std::move(action));
    if (shown)
        shown->statusLabel()->setText(text);
}

void Importer::start(const QString &progressText, Replacing replacing)
{
    std::weak_ptr<Importer> weak = weak_from_this();
    progressStep(progressText, replacing, [weak] {
        if (const std::shared_ptr<Importer> self = weak.lock()) {
            self->createContainer([weak] {
                if (const std::shared_ptr<Importer> loaded = weak.lock())
                    loaded->openSource();
            });
        }
    });
}

void Importer::performWithProgress(const QString &progressText, Replacing replacing, Step step)
{
    std::weak_ptr<Importer> weak = weak_from_this();
    progressStep(progressText, replacing, [weak, step = std::move(step)] {
        const std::shared_ptr<Importer> self = weak.lock();
        if (!self || !self->m_container)
            return;
        self->m_container->performBackgroundTask(
            [weak, step](platform::ObjectContext &context) {
                std::shared_ptr<Importer> running = weak.lock();
                if (!running)
                    return;
                step(context);
                QObject *target = running->m_releaseTarget;
                releaseOnMainThread(target, std::move(running));
            },
            // Without a context the step cannot run: the user is told, not left waiting.
            [weak](const StoreError &error) {
                if (std::shared_ptr<Importer> running = weak.lock()) {
                    running->showError(ImportError::fromStoreError(error));
                    QObject *target = running->m_releaseTarget;
                    releaseOnMainThread(target, std::move(running));
                }
            });
    });
}

void Importer::runWithProgress(const QString &progressText, Replacing replacing,
                               std::function<void()> action)
{
    progressStep(progressText, replacing, std::move(action));
}

void Importer::onMainQueue(std::function<void()> work)
{
    std::weak_ptr<Importer> weak = weak_from_this();
    QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        [weak, work = std::move(work)] {
            if (const std::shared_ptr<Importer> self = weak.lock())
                work();
        },
        Qt::QueuedConnection);
}

platform::Expected<void, StoreError>
Importer::removeOldVersionDebitData(platform::ObjectContext &context)
{
    auto fetched = context.fetch(OldVersionDebitData::fetchRequest());
    if (!fetched) {
        showError(ImportError::fromStoreError(fetched.error()));
        return platform::Unexpected(fetched.error());
    }
    for (platform::ManagedObject *object : std::as_const(*fetched))
        context.deleteObject(object);
    if (auto saved = context.save(); !saved) {
        showError(ImportError::fromStoreError(saved.error()));
        return saved;
    }
    return {};
}

void Importer::migrateAndOpen()
{
    // Without a store there is nothing to write: the user is told rather than left waiting.
    if (!m_container || m_container->persistentStores().isEmpty()) {
        showError(ImportError{LocalizedStrings::errorsUnexpected(), {}});
        return;
    }
    const std::shared_ptr<platform::PersistentStore> store =
        m_container->persistentStores().first();
    ImporterDelegate *delegate = this->delegate();
    const QPointer<NavigationViewController> navigation =
        delegate ? delegate->navigation() : nullptr;
    // Closing the wizard may release this importer: what runs after it keeps its own copies.
    const ImportEnvironment environment = m_environment;
    auto closeWizard = [environment, navigation] {
        if (environment.closeWizard)
            environment.closeWizard(navigation);
    };
    auto runAlert = [environment](const AlertDescription &alert, QWidget *window) {
        if (environment.alerts)
            environment.alerts->runModal(alert, window);
    };

    const QString destination = m_files.newURL.toLocalFile();
    if (auto written = writeDocument(*store, destination); !written) {
        runAlert(alertOf(ImportError::fromStoreError(written.error())),
                 navigation ? navigation->window() : nullptr);
        closeWizard();
        return;
    }
    if (!environment.opener) {
        closeWizard();
        runAlert(alertOf(ImportError{LocalizedStrings::errorsUnexpected(), {}}), nullptr);
        return;
    }
    const QList<ImportReport::Entry> reported = m_report.entries();
    environment.opener->openDocument(
        destination, DocumentOpener::Display::Yes,
        [environment, closeWizard, runAlert, navigation,
         reported](const std::optional<ImportError> &error) {
            // What was left out or changed stays on screen, over the opened document, until
            // the user closes the wizard.
            if (!error && !reported.isEmpty() && environment.showReport) {
                environment.showReport(navigation, reported, closeWizard);
                return;
            }
            closeWizard();
            if (error)
                runAlert(alertOf(*error), nullptr);
        });
}

void Importer::accountsListDidContinue(LoadOldAccountsListViewController *screen)
{
    // The importer stays until its conversion has started, whoever lets go of it meanwhile.
    std::shared_ptr<Importer> self = weak_from_this().lock();
    runWithProgress(LocalizedStrings::loadOldConvertStatusConvertingRecipients(), Replacing::Yes,
                    [this, self, screen] { convertRemainingData(screen); });
}

} // namespace tarnwick
