#include "appdelegate.h"

#include "document.h"
#include "licenseagreement.h"

#include <mainwindow/mainpagewindowcontroller.h>
#include <mainwindow/paymentinstructionswindowcontroller.h>
#include <mainwindow/paymentslistviewcontroller.h>
#include <masterdata/version.h>
#include <platform/userdefaults.h>
#include <scripting/documentscripting.h>
#include <scripting/script.h>
#include <scripting/scriptingapplication.h>
#include <scripting/scriptingdocument.h>
#include <ui/alertdescription.h>
#include <ui/documentwindow.h>

#include <QJSEngine>
#include <QPointer>
#include <QUrl>
#include <QUuid>

using namespace Qt::StringLiterals;

namespace tarnwick {

namespace {

// Keeps a document's scripting view for as long as the engine of a script run lives. Made a
// child of the engine after the faces that use it, so that it goes after them.
class DocumentScriptingHolder final : public QObject {
public:
    explicit DocumentScriptingHolder(Document &document, qsizetype index)
        : m_scripting(document.managedObjectContext(), specifier(index), windowHooks(document))
    {}

    DocumentScripting &scripting() { return m_scripting; }

private:
    // The display commands bring the document's windows to front; the selections are those of
    // the document's open main and payment-orders windows, none while such a window is closed.
    static DocumentScriptingHooks windowHooks(Document &document)
    {
        DocumentScriptingHooks hooks;
        const QPointer<Document> weak(&document);
        hooks.showPayments = [weak] {
            if (weak && !weak->isClosed())
                weak->showPayments();
        };
        hooks.showPaymentInstructions = [weak] {
            if (weak && !weak->isClosed())
                weak->showPaymentInstructions();
        };
        hooks.selectedPayments = [weak]() -> std::optional<QList<Payment *>> {
            if (auto *window = openWindow<MainPageWindowController>(weak))
                if (window->listController())
                    return window->listController()->selectedPayments();
            return std::nullopt;
        };
        hooks.selectedInstructions = [weak]() -> std::optional<QList<PaymentInstruction *>> {
            if (auto *window = openWindow<PaymentInstructionsWindowController>(weak))
                return window->selectedInstructions();
            return std::nullopt;
        };
        return hooks;
    }

    template<class Window>
    static Window *openWindow(const QPointer<Document> &document)
    {
        if (!document || document->isClosed())
            return nullptr;
        for (DocumentWindowController *window : document->windowControllers())
            if (auto *found = dynamic_cast<Window *>(window))
                return found;
        return nullptr;
    }

    static ScriptingReference specifier(qsizetype index)
    {
        ScriptingReference specifier;
        specifier.form = ScriptingReference::Form::Index;
        specifier.keyClass = u"document"_s;
        specifier.key = u"documents"_s;
        specifier.index = index;
        return specifier;
    }

    DocumentScripting m_scripting;
};

QList<Document *> openDocuments(const std::function<QList<Document *>()> &documents)
{
    QList<Document *> open;
    if (!documents)
        return open;
    for (Document *document : documents())
        if (document && !document->isClosed() && document->managedObjectContext())
            open.append(document);
    return open;
}

// A copy of what scripts read of \a document, named as element \a index of the documents.
std::shared_ptr<DocumentSnapshot> snapshotOf(Document &document, qsizetype index)
{
    DocumentScriptingHolder holder(document, index);
    return DocumentSnapshot::take(holder.scripting());
}

QJSValue documentFaces(QJSEngine &engine,
                       const std::vector<std::shared_ptr<DocumentSnapshot>> &snapshots)
{
    QJSValue list = engine.newArray(static_cast<uint>(snapshots.size()));
    for (std::size_t index = 0; index < snapshots.size(); ++index)
        list.setProperty(static_cast<quint32>(index), engine.newQObject(new ScriptingDocument(
                                                          engine, snapshots[index], &engine)));
    return list;
}

} // namespace

AppDelegate::AppDelegate(platform::UserDefaults &defaults, Services services,
                         StartCoordinator::Steps steps, QObject *parent)
    : QObject(parent)
    , m_defaults(defaults)
    , m_services(std::move(services))
    , m_startCoordinator(std::make_unique<StartCoordinator>(std::move(steps), defaults))
{}

AppDelegate::~AppDelegate() = default;

QString AppDelegate::phonlinkIdentifier(platform::UserDefaults &defaults)
{
    QString identifier = defaults.value<QString>(u"phonlink.identifier"_s).value_or(QString());
    if (identifier.isEmpty())
        identifier = QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
    defaults.setValue(u"phonlink.identifier"_s, identifier);
    return identifier;
}

std::function<void(const QString &path)>
AppDelegate::pluginInstaller(std::function<Plugin::AlertPresenter()> alerts)
{
    return [alerts = std::move(alerts)](const QString &path) {
        const Plugin::AlertPresenter present = alerts ? alerts() : modalAlerts();
        (void)Plugin::install(path, present);
    };
}

void AppDelegate::connectScripting(std::function<QList<Document *>()> documents,
                                   std::function<Document *()> exporting)
{
    // Scripts run on a thread of their own: what they read of the open documents is copied on
    // the main thread as the run starts.
    auto capture = [documents, exporting]() -> std::function<void(QJSEngine &)> {
        const QList<Document *> open = openDocuments(documents);
        std::vector<std::shared_ptr<DocumentSnapshot>> snapshots;
        for (qsizetype index = 0; index < open.size(); ++index)
            snapshots.push_back(snapshotOf(*open.at(index), index));
        Document *document = exporting ? exporting() : nullptr;
        const qsizetype exported = document ? open.indexOf(document) : -1;
        std::shared_ptr<DocumentSnapshot> exportedSnapshot =
            exported >= 0 ? snapshots.at(static_cast<std::size_t>(exported)) : nullptr;
        return [snapshots, exportedSnapshot](QJSEngine &engine) {
            if (exportedSnapshot)
                ScriptingDocument::install(engine, exportedSnapshot);
            if (auto *application = qobject_cast<ScriptingApplication *>(
                    engine.globalObject().property(u"app"_s).toQObject()))
                application->setDocuments(
                    [snapshots](QJSEngine &target) { return documentFaces(target, snapshots); });
        };
    };
    ScriptingApplication::setDocumentsProvider([documents](QJSEngine &engine) {
        const QList<Document *> open = openDocuments(documents);
        std::vector<std::shared_ptr<DocumentSnapshot>> snapshots;
        for (qsizetype index = 0; index < open.size(); ++index)
            snapshots.push_back(snapshotOf(*open.at(index), index));
        return documentFaces(engine, snapshots);
    });
    Script::Environment environment;
    environment.prepare = [capture](QJSEngine &engine) { capture()(engine); };
    environment.capture = capture;
    Script::setDefaultEnvironment(std::move(environment));
}

void AppDelegate::willFinishLaunching()
{
    m_defaults.remove(u"preferences.general.dialog_shown"_s);
    if (m_defaults.value<bool>(u"display_welcome_page"_s).value_or(true))
        m_defaults.remove(u"documents.last_opened_url"_s);
}

void AppDelegate::didFinishLaunching()
{
    m_startCoordinator->setDelegate(this);
    m_startCoordinator->start();
}

void AppDelegate::openFiles(const QStringList &paths)
{
    m_filenames = paths;
    if (!m_isOpened)
        return;
    for (const QString &path : paths)
        m_services.openDocument(path, {});
}

void AppDelegate::startDidFinish()
{
    if (m_isOpened)
        return;
    m_isOpened = true;
    if (!m_filenames.isEmpty()) {
        for (const QString &path : std::as_const(m_filenames))
            m_services.openDocument(path, {});
    } else if (const auto last = m_defaults.value<QUrl>(u"documents.last_opened_url"_s);
               last && last->isLocalFile()) {
        // A last document that is gone or refused leaves the start without a window once its
        // alert is answered: the welcome window follows. Its record stays, so that a document
        // on a drive not mounted yet, or put back, opens again at the next start.
        const QPointer<AppDelegate> self(this);
        if (!m_services.hasOpenDocument())
            m_services.openDocument(last->toLocalFile(), [self](bool opened) {
                if (self && !opened && !self->m_services.hasOpenDocument())
                    self->m_services.showWelcomeWindow();
            });
    } else {
        m_services.showWelcomeWindow();
    }
    if (hasVersionInfo() && isVersionInfoDue() && m_services.showVersionInfo)
        m_services.showVersionInfo();
    m_defaults.setValue(u"version_info.last_version"_s, appVersion());
}

void AppDelegate::openLicenseAgreement()
{
    const QUrl address = LicenseAgreement::address(m_defaults);
    if (m_services.openUrl && !m_services.openUrl(address))
        qWarning("The licence agreement %s could not be opened",
                 qUtf8Printable(address.toString()));
}

void AppDelegate::startPhoneServer()
{
    if (m_services.startPhoneServer)
        m_services.startPhoneServer();
}

void AppDelegate::willTerminate()
{
    if (m_terminated)
        return;
    m_terminated = true;
    if (m_services.stopPhoneServer)
        m_services.stopPhoneServer();
    // Only the process this start launched; a path that matches other programs ends none of them.
    if (const auto processId = m_startCoordinator->scannerProcessId();
        processId && m_services.endScanner)
        m_services.endScanner(*processId);
}

} // namespace tarnwick
