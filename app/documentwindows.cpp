// The window side of a document: its list of windows, the first window, the windows of the
// menus and the menu items the document answers.

#include "document.h"
#include "erroralert.h"
#include "firstwindow.h"

#include <accounts/debitaccountcontainerviewcontroller.h>
#include <accounts/debitaccountswindowcontroller.h>
#include <accounts/debitaccountwindowcontroller.h>
#include <entry/paymentdetailsviewcontroller.h>
#include <entry/paymentdetailswindowcontroller.h>
#include <entry/qrbilldroptarget.h>
#include <entry/qrcamerawindowcontroller.h>
#include <entry/qrinputwindowcontroller.h>
#include <entry/qrrecognitionviewcontroller.h>
#include <importwizard/csv/csvimportwindowcontroller.h>
#include <mainwindow/layoutpresetswindowcontroller.h>
#include <mainwindow/mainpagewindowcontroller.h>
#include <mainwindow/paymentinstructionswindowcontroller.h>
#include <model/debitaccount.h>
#include <model/migrationmanager.h>
#include <organise/paymenttemplatesettingswindowcontroller.h>
#include <organise/tagswindowcontroller.h>
#include <platform/store/objectcontext.h>
#include <platform/undomanager.h>
#include <notifications/notificationspaymentsobserver.h>
#include <resources/localizedstrings.h>
#include <rules/debitaccountviewmodel.h>
#include <ui/documentwindow.h>
#include <ui/storyboardscene.h>

#include <QHash>
#include <QSet>
#include <QPointer>
#include <QMetaObject>

#include <algorithm>
#include <chrono>
#include <functional>
#include <utility>

using namespace Qt::StringLiterals;

namespace tarnwick {

namespace {

// The items of the menus the document answers, each with what it does.
const QHash<QString, std::function<void(Document &)>> &documentActions()
{
    static const QHash<QString, std::function<void(Document &)>> actions = {
        {u"showPayments"_s, &Document::showPayments},
        {u"showPaymentInstructions"_s, &Document::showPaymentInstructions},
        {u"showDebitAccounts"_s, &Document::showDebitAccounts},
        {u"showPaymentTemplates"_s, &Document::showPaymentTemplates},
        {u"showPresets"_s, &Document::showPresets},
        {u"showTags"_s, &Document::showTags},
        {u"csvImportAction"_s, &Document::csvImportAction},
        {u"hiddenQRCode"_s, &Document::hiddenQRCode},
        {u"hiddenNewPayment"_s, &Document::hiddenNewPayment},
        {u"newPayment"_s, [](Document &document) { document.showNewPaymentWindow(); }},
        {u"qrImportSelectFile"_s, &Document::qrImportSelectFile},
        {u"qrImportScanFromCamera"_s, &Document::importFromCamera},
        {u"closeDB"_s, &Document::closeDB},
    };
    return actions;
}

// The items that would change the document: a document open read-only offers none of them.
bool changesDocument(const QString &item)
{
    static const QSet<QString> items = {
        u"showDebitAccounts"_s,
        u"showPaymentTemplates"_s,
        u"showPresets"_s,
        u"showTags"_s,
        u"csvImportAction"_s,
        u"hiddenQRCode"_s,
        u"hiddenNewPayment"_s,
        u"newPayment"_s,
        u"qrImportSelectFile"_s,
        u"qrImportScanFromCamera"_s,
        u"undo"_s,
        u"redo"_s,
    };
    return items.contains(item);
}

template<class Window>
bool isA(DocumentWindowController &window)
{
    return dynamic_cast<Window *>(&window) != nullptr;
}

template<class Content>
bool showsA(DocumentWindowController &window)
{
    return dynamic_cast<Content *>(window.contentViewController()) != nullptr;
}

} // namespace

void Document::setWindowServices(WindowServices services)
{
    m_windowServices = std::move(services);
}

QList<DocumentWindowController *> Document::windowControllers() const
{
    QList<DocumentWindowController *> windows;
    for (const QPointer<DocumentWindowController> &window : m_windowControllers)
        if (window)
            windows.append(window);
    return windows;
}

void Document::addWindowController(DocumentWindowController *window)
{
    if (!window || m_windowControllers.contains(window))
        return;
    m_windowControllers.append(window);
    window->setAttribute(Qt::WA_DeleteOnClose);
    window->setDocument(this);
    connect(window, &DocumentWindowController::windowWillClose, this, &Document::windowWillClose);
    if (m_windowServices.prepareWindow)
        m_windowServices.prepareWindow(*window);
}

void Document::removeWindowController(DocumentWindowController *window)
{
    if (!m_windowControllers.removeOne(window))
        return;
    disconnect(window, &DocumentWindowController::windowWillClose, this,
               &Document::windowWillClose);
}

void Document::showWindows()
{
    // Half a list is not shown: the windows come together once it is in.
    if (areWindowsLoading()) {
        m_showWhenLoaded = true;
        return;
    }
    const QList<DocumentWindowController *> windows = windowControllers();
    for (auto it = windows.crbegin(); it != windows.crend(); ++it)
        (*it)->showWindow();
}

bool Document::areWindowsLoading() const
{
    const QList<DocumentWindowController *> windows = windowControllers();
    return std::any_of(windows.cbegin(), windows.cend(), [](DocumentWindowController *window) {
        const auto *main = dynamic_cast<MainPageWindowController *>(window);
        return main && main->isLoading();
    });
}

void Document::windowLoaded()
{
    if (areWindowsLoading())
        return;
    if (std::exchange(m_showWhenLoaded, false) && !m_closed)
        showWindows();
    Q_EMIT windowsLoaded();
}

void Document::windowWillClose(DocumentWindowController *window)
{
    if (m_closed || !m_windowControllers.contains(window))
        return;
    m_windowControllers.removeOne(window);
    // Closing the main window, or the last window of the document, closes the document. It
    // happens once the closing is over: when the program quits, every window closes and the
    // loop ends first, so the documents stay recorded as open at the quit.
    const bool closesDocument = window->shouldCloseDocument();
    QMetaObject::invokeMethod(
        this,
        [this, closesDocument] {
            if (m_closed || (!closesDocument && !windowControllers().isEmpty()))
                return;
            if (canCloseDocument())
                close();
        },
        Qt::QueuedConnection);
}

QString Document::notificationsObserverName() const
{
    return NotificationsPaymentsObserver::remindersListName(filePath());
}

void Document::makeWindowControllers()
{
    if (m_context && m_windowServices.makeNotificationsObserver)
        setPaymentsObserver(
            m_windowServices.makeNotificationsObserver(*this, notificationsObserverName()));
    const auto accounts = fetchDebitAccounts();
    if (!accounts) {
        presentError(fetchError(accounts.error()));
        return;
    }
    const FirstWindow first = FirstWindow::forAccounts(*accounts);
    // A document open read-only cannot be set up: it shows what it holds, and its items stay
    // off until it has a complete account.
    if (first.kind == FirstWindow::Kind::main || isReadOnly()) {
        m_isValidAccount = first.kind == FirstWindow::Kind::main;
        auto window = StoryboardScene::instantiateController(StoryboardScene::MainPage::payments());
        window->setManagedObjectContext(m_context.get());
        // A long list takes a busy machine tens of seconds to read: read in pieces, it leaves
        // the opening window answering meanwhile, its Cancel included.
        if (auto *main = dynamic_cast<MainPageWindowController *>(window.get())) {
            connect(main, &MainPageWindowController::loaded, this, &Document::windowLoaded);
            main->loadInSteps();
        }
        addWindowController(window.release());
        return;
    }
    m_isValidAccount = false;
    if (!m_context) {
        presentError(toError(Error::contextNotExist));
        return;
    }
    DebitAccount *account = first.account;
    const bool inserted = !account;
    if (inserted) {
        account = DebitAccount::create(*m_context);
        account->setIsDefault(true);
    }
    auto window = StoryboardScene::instantiateInitialController(
        StoryboardScene::DebitAccount::initialScene());
    auto model = std::make_unique<DebitAccountViewModel>(account, m_context.get());
    model->autoSave = true;
    auto *container =
        dynamic_cast<DebitAccountContainerViewController *>(window->contentViewController());
    if (container) {
        container->setShouldFetchFromContacts(inserted);
        container->setSaveTitle(LocalizedStrings::lookup(u"general.button.create"_s));
        container->setModel(model.release());
        container->setCompletion([document = QPointer<Document>(this),
                                  setUpWindow = QPointer<DocumentWindowController>(window.get())] {
            if (document)
                document->finishSetUp(setUpWindow);
        });
    } else {
        model.release()->setParent(window.get());
    }
    addWindowController(window.release());
}

void Document::finishSetUp(DocumentWindowController *setUpWindow)
{
    m_undoManager->removeAllActions();
    if (setUpWindow) {
        removeWindowController(setUpWindow);
        setUpWindow->close();
    }
    makeWindowControllers();
    if (const QList<DocumentWindowController *> windows = windowControllers(); !windows.isEmpty())
        windows.first()->showWindow();
}

DocumentWindowController *
Document::showWindowController(const WindowMatch &matches,
                               const std::function<DocumentWindowController *()> &make)
{
    DocumentWindowController *window = nullptr;
    if (matches) {
        for (DocumentWindowController *open : windowControllers()) {
            if (matches(*open)) {
                window = open;
                break;
            }
        }
    }
    if (!window)
        window = make();
    if (!window)
        return nullptr;
    addWindowController(window);
    window->showWindow();
    return window;
}

void Document::showPayments()
{
    showWindowController(isA<MainPageWindowController>, [this] {
        auto made = StoryboardScene::instantiateController(StoryboardScene::MainPage::payments());
        made->setManagedObjectContext(m_context.get());
        // A picture or PDF of a QR bill dropped on the main window opens a new payment; a
        // document open read-only takes none.
        if (!isReadOnly())
            new QRBillDropTarget(made.get(),
                                 [document = QPointer<Document>(this)](const QRBill &bill) {
                                     if (document && !document->isClosed())
                                         document->showNewPayment(bill);
                                 });
        return made.release();
    });
}

void Document::showPaymentInstructions()
{
    showWindowController(isA<PaymentInstructionsWindowController>, [this] {
        auto made = StoryboardScene::instantiateController(
            StoryboardScene::MainPage::paymentInstructions());
        made->setManagedObjectContext(m_context.get());
        return made.release();
    });
}

void Document::showDebitAccounts()
{
    if (isReadOnly())
        return;
    showWindowController(showsA<DebitAccountsSettingsViewController>, [this] {
        auto made = StoryboardScene::instantiateInitialController(
            StoryboardScene::ClientSettings::initialScene());
        if (auto *content =
                dynamic_cast<DebitAccountsSettingsViewController *>(made->contentViewController()))
            content->setManagedObjectContext(m_context.get());
        return made.release();
    });
}

void Document::showPaymentTemplates()
{
    if (isReadOnly())
        return;
    showWindowController(showsA<PaymentTemplatesSettingsViewController>, [this] {
        auto made =
            StoryboardScene::instantiateController(StoryboardScene::ClientSettings::templates());
        if (auto *content = dynamic_cast<PaymentTemplatesSettingsViewController *>(
                made->contentViewController()))
            content->setManagedObjectContext(m_context.get());
        return made.release();
    });
}

void Document::showPresets()
{
    if (isReadOnly())
        return;
    showWindowController(isA<LayoutPresetsWindowController>, [this] {
        auto made = StoryboardScene::instantiateController(StoryboardScene::LayoutPresets::list());
        if (auto *content =
                dynamic_cast<LayoutPresetsViewController *>(made->contentViewController()))
            content->setManagedObjectContext(m_context.get());
        return made.release();
    });
}

void Document::showTags()
{
    if (isReadOnly())
        return;
    showWindowController(isA<TagsWindowController>, [this] {
        auto made = StoryboardScene::instantiateController(StoryboardScene::ClientSettings::tags());
        if (auto *content = dynamic_cast<TagsViewController *>(made->contentViewController()))
            content->setManagedObjectContext(m_context.get());
        return made.release();
    });
}

void Document::csvImportAction()
{
    if (isReadOnly())
        return;
    showWindowController({}, [] {
        return StoryboardScene::instantiateInitialController(
                   StoryboardScene::Import::initialScene())
            .release();
    });
}

void Document::hiddenQRCode()
{
    if (isReadOnly())
        return;
    std::unique_ptr<QWidget> made =
        StoryboardScene::instantiateWindowController(StoryboardScene::MainPageHelpers::qrInput());
    if (auto *window = dynamic_cast<DocumentWindowController *>(made.get())) {
        made.release();
        showWindowController({}, [window] { return window; });
        return;
    }
    // A QR input that is no document window still opens, on its own.
    QWidget *window = made.release();
    window->setAttribute(Qt::WA_DeleteOnClose);
    window->show();
}

void Document::importFromCamera()
{
    if (isReadOnly())
        return;
    showWindowController(isA<QRCameraWindowController>, [] {
        return dynamic_cast<DocumentWindowController *>(
            StoryboardScene::instantiateWindowController(
                StoryboardScene::MainPageHelpers::qrVideo())
                .release());
    });
}

void Document::hiddenNewPayment()
{
    if (!m_isValidAccount || isReadOnly())
        return;
    PaymentDetailsWindowController *window = showNewPaymentWindow();
    if (!window)
        return;
    using namespace std::chrono_literals;
    if (auto *details =
            dynamic_cast<PaymentDetailsViewController *>(window->contentViewController()))
        details->disableSubmit(2000ms);
}

void Document::closeDB()
{
    if (canCloseDocument())
        close();
}

bool Document::perform(const QString &item)
{
    // Every window of the document shares its history: a step made in the orders window is
    // undone from the main window as well.
    if (isReadOnly() && changesDocument(item))
        return true;
    if (item == u"undo"_s || item == u"redo"_s) {
        if (item == u"undo"_s ? m_undoManager->canUndo() : m_undoManager->canRedo())
            (void)(item == u"undo"_s ? m_undoManager->undo() : m_undoManager->redo());
        return true;
    }
    const auto action = documentActions().constFind(item);
    if (action == documentActions().cend())
        return false;
    (*action)(*this);
    return true;
}

std::optional<bool> Document::validate(const QString &item, int tag)
{
    if (isReadOnly() && changesDocument(item))
        return false;
    if (item == u"undo"_s)
        return m_undoManager->canUndo();
    if (item == u"redo"_s)
        return m_undoManager->canRedo();
    if (!documentActions().contains(item))
        return std::nullopt;
    if (item == u"qrImportScanFromCamera"_s && !QRRecognitionViewController::hasVideoDevice())
        return false;
    // The document itself enables every item it answers.
    return validateDocumentItem(m_isValidAccount, tag, true);
}

std::optional<QString> Document::title(const QString &item)
{
    if (item == u"undo"_s)
        return undoItemTitle(false, m_undoManager->undoActionName());
    if (item == u"redo"_s)
        return undoItemTitle(true, m_undoManager->redoActionName());
    return std::nullopt;
}

QString Document::disabledReason(const QString &item) const
{
    if (isReadOnly() && changesDocument(item))
        return readOnlyReason();
    if (item == u"qrImportScanFromCamera"_s)
        return QRRecognitionViewController::unavailableReason();
    return {};
}

void Document::presentError(const platform::Error &error) const
{
    if (m_services->runAlert)
        m_services->runAlert(errorAlert(error));
}

platform::Error Document::fetchError(const FetchFailure &failure)
{
    if (const auto *own = std::get_if<Error>(&failure))
        return toError(*own);
    return MigrationManager::toError(std::get<platform::StoreError>(failure));
}

} // namespace tarnwick
