#include "paymenttemplatesettingswindowcontroller.h"

#include "paymenttemplatedetailswindowcontroller.h"
#include "removablearraycontroller.h"

#include <rules/templatematching.h>

#include <entry/paymentdetailsviewcontroller.h>
#include <entry/paymentmetadataviewcontroller.h>
#include <model/address.h>
#include <model/basepayment.h>
#include <platform/notificationcenter.h>
#include <platform/userdefaults.h>
#include <resources/localizedstrings.h>
#include <rules/paymentviewmodel.h>
#include <ui/rowcontextmenu.h>
#include <ui/toolbaritems.h>
#include <ui/windowdocument.h>

#include <QAction>
#include <QApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QTableView>
#include <QTimer>
#include <QToolBar>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace tarnwick {

namespace {

/// Where the window's frame is kept between runs.
const QString frameKey = u"templates."_s;

QString text(const char *key)
{
    return LocalizedStrings::lookup(QString::fromLatin1(key));
}

/// A cell that reads one text of a template; empty for anything else.
std::function<QVariant(const platform::ManagedObject &)>
templateText(std::function<std::optional<QString>(const PaymentTemplate &)> read)
{
    return [read = std::move(read)](const platform::ManagedObject &object) -> QVariant {
        const auto *paymentTemplate = dynamic_cast<const PaymentTemplate *>(&object);
        return paymentTemplate ? read(*paymentTemplate).value_or(QString()) : QString();
    };
}

std::optional<QString> creditorText(const PaymentTemplate &paymentTemplate,
                                    std::optional<QString> (Address::*read)() const)
{
    const Address *address = paymentTemplate.displayCreditorAddress();
    return address ? (address->*read)() : std::nullopt;
}

} // namespace

PaymentTemplatesSettingsViewController::PaymentTemplatesSettingsViewController(QWidget *parent)
    : QWidget(parent)
    , m_arrayController(new RemovableArrayController(PaymentTemplate::entityName.toString(), this))
    , m_tableView(new QTableView(this))
{
    m_arrayController->setColumns({
        {QString(), {}, {}},
        {text("master_data.payment_templates.table_header.name"),
         templateText([](const PaymentTemplate &t) { return std::optional(t.displayTitle()); }),
         {}},
        {text("master_data.payment_templates.table_header.postal_code"),
         templateText(
             [](const PaymentTemplate &t) { return creditorText(t, &Address::postalCode); }),
         {}},
        {text("master_data.payment_templates.table_header.city"),
         templateText([](const PaymentTemplate &t) { return creditorText(t, &Address::city); }),
         {}},
        {text("master_data.payment_templates.table_header.number"),
         templateText([](const PaymentTemplate &t) { return t.displayCreditorID(); }),
         {}},
    });

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins({});
    m_tableView->setObjectName(u"tableView"_s);
    m_tableView->setModel(m_arrayController);
    m_tableView->setSelectionModel(m_arrayController->selectionModel());
    m_tableView->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_tableView->setSelectionMode(QAbstractItemView::ExtendedSelection);
    m_tableView->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_tableView->verticalHeader()->hide();
    m_tableView->horizontalHeader()->setStretchLastSection(true);
    m_tableView->setColumnWidth(0, 24);
    m_tableView->setContextMenuPolicy(Qt::CustomContextMenu);
    m_tableView->installEventFilter(this);
    connect(m_tableView, &QAbstractItemView::doubleClicked, this,
            [this](const QModelIndex &index) { openClicked(index.row()); });
    layout->addWidget(m_tableView);

    m_beep = [] { QApplication::beep(); };
    // A template saved in the payment editor is listed at once.
    platform::NotificationCenter::defaultCenter().addObserver(
        paymentNotifications::didCreateTemplate, nullptr, this,
        [this](const platform::Notification &) { m_arrayController->fetch(); });
}

PaymentTemplatesSettingsViewController::~PaymentTemplatesSettingsViewController() = default;

void PaymentTemplatesSettingsViewController::setManagedObjectContext(
    platform::ObjectContext *context)
{
    m_context = context;
    m_arrayController->setManagedObjectContext(context);
}

bool PaymentTemplatesSettingsViewController::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_tableView && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        if (key == Qt::Key_Delete || key == Qt::Key_Backspace) {
            deleteSelection();
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void PaymentTemplatesSettingsViewController::deleteSelection()
{
    if (m_arrayController->selectionIndexes().isEmpty()) {
        if (m_beep)
            m_beep();
        return;
    }
    m_arrayController->remove();
}

void PaymentTemplatesSettingsViewController::openClicked(int clickedRow)
{
    auto *paymentTemplate =
        dynamic_cast<PaymentTemplate *>(m_arrayController->objectAt(clickedRow));
    if (!paymentTemplate)
        return;
    if (auto *owner = dynamic_cast<PaymentTemplateSettingsWindowController *>(window()))
        owner->showDetails(paymentTemplate);
}

PaymentTemplateSettingsWindowController::PaymentTemplateSettingsWindowController(QWidget *parent)
    : DocumentWindowController(text("general.menu.master_data.payment_templates"), parent)
    , m_searchTimer(new QTimer(this))
{
    createToolBar();
    auto *list = new PaymentTemplatesSettingsViewController(this);
    setContentViewController(list);
    connect(list->arrayController(), &RemovableArrayController::selectedObjectsChanged, this,
            [this] { updateToolbar(); });
    QTableView *table = list->tableView();
    connectRowContextMenu(table, this,
                          [this](QMenu *menu, int row) { buildContextMenu(menu, row); });
    m_searchTimer->setSingleShot(true);
    m_searchTimer->setInterval(700);
    connect(m_searchTimer, &QTimer::timeout, this,
            [this] { searchWithField(m_searchItem->text()); });
    updateToolbar();
    resize(600, 400);
    setFrameAutosaveName(frameKey);
}

void PaymentTemplateSettingsWindowController::createToolBar()
{
    auto *toolBar = new QToolBar(this);
    toolBar->setObjectName(u"toolBar"_s);
    m_createNewItem = addToolBarAction(toolBar, u"createNewItem"_s, u"general.button.create"_s,
                                       u"master_data.payment_templates.toolbar.create"_s);
    m_editItem = addToolBarAction(toolBar, u"editItem"_s, u"general.button.edit"_s,
                                  u"general.button.edit"_s);
    m_trashItem = addToolBarAction(toolBar, u"trashItem"_s, u"general.menu.edit.delete"_s,
                                   u"general.menu.edit.delete"_s);
    toolBar->addSeparator();
    m_searchItem = addToolBarSearchField(toolBar, u"searchItem"_s);
    connect(m_createNewItem, &QAction::triggered, this, [this] { showDetails(nullptr); });
    connect(m_editItem, &QAction::triggered, this, [this] { edit(); });
    connect(m_trashItem, &QAction::triggered, this, [this] { remove(); });
    // Each keystroke starts the wait anew.
    connect(m_searchItem, &QLineEdit::textChanged, m_searchTimer, qOverload<>(&QTimer::start));
    static_cast<QVBoxLayout *>(layout())->addWidget(toolBar);
}

PaymentTemplatesSettingsViewController *
PaymentTemplateSettingsWindowController::listController() const
{
    return dynamic_cast<PaymentTemplatesSettingsViewController *>(contentViewController());
}

void PaymentTemplateSettingsWindowController::updateToolbar()
{
    PaymentTemplatesSettingsViewController *list = listController();
    const bool selected = list && !list->arrayController()->selectionIndexes().isEmpty();
    m_editItem->setEnabled(selected);
    m_trashItem->setEnabled(selected);
}

QList<PaymentTemplate *>
PaymentTemplateSettingsWindowController::targetTemplates(int clickedRow) const
{
    PaymentTemplatesSettingsViewController *list = listController();
    if (!list || clickedRow < 0)
        return {};
    RemovableArrayController *templates = list->arrayController();
    QList<platform::ManagedObject *> objects;
    if (templates->selectionIndexes().contains(clickedRow))
        objects = templates->selectedObjects();
    else if (platform::ManagedObject *clicked = templates->objectAt(clickedRow))
        objects = {clicked};
    QList<PaymentTemplate *> result;
    for (platform::ManagedObject *object : objects) {
        auto *paymentTemplate = dynamic_cast<PaymentTemplate *>(object);
        if (!paymentTemplate)
            return {};
        result.append(paymentTemplate);
    }
    return result;
}

void PaymentTemplateSettingsWindowController::buildContextMenu(QMenu *menu, int clickedRow)
{
    menu->clear();
    menu->addAction(text("general.button.create"), this, [this] { showDetails(nullptr); });
    PaymentTemplatesSettingsViewController *list = listController();
    if (!list || !dynamic_cast<PaymentTemplate *>(list->arrayController()->objectAt(clickedRow)))
        return;
    menu->addAction(text("general.button.edit"), this,
                    [this, clickedRow] { editClicked(clickedRow); });
    menu->addAction(text("general.menu.edit.delete"), this,
                    [this, clickedRow] { removeClicked(clickedRow); });
}

void PaymentTemplateSettingsWindowController::edit()
{
    PaymentTemplatesSettingsViewController *list = listController();
    if (!list)
        return;
    const QList<platform::ManagedObject *> selected = list->arrayController()->selectedObjects();
    if (!selected.isEmpty())
        if (auto *paymentTemplate = dynamic_cast<PaymentTemplate *>(selected.first()))
            showDetails(paymentTemplate);
}

void PaymentTemplateSettingsWindowController::editClicked(int clickedRow)
{
    PaymentTemplatesSettingsViewController *list = listController();
    if (!list || clickedRow < 0)
        return;
    if (auto *paymentTemplate =
            dynamic_cast<PaymentTemplate *>(list->arrayController()->objectAt(clickedRow)))
        showDetails(paymentTemplate);
}

void PaymentTemplateSettingsWindowController::remove()
{
    if (PaymentTemplatesSettingsViewController *list = listController())
        list->arrayController()->remove();
}

void PaymentTemplateSettingsWindowController::removeClicked(int clickedRow)
{
    PaymentTemplatesSettingsViewController *list = listController();
    if (!list || clickedRow < 0)
        return;
    for (PaymentTemplate *paymentTemplate : targetTemplates(clickedRow))
        list->arrayController()->removeObject(paymentTemplate);
}

void PaymentTemplateSettingsWindowController::showDetails(PaymentTemplate *paymentTemplate)
{
    PaymentTemplatesSettingsViewController *list = listController();
    if (!list || !list->managedObjectContext())
        return;
    // The payment editor, titled as the editor of a template.
    auto details = std::make_unique<PaymentTemplateDetailsWindowController>();
    if (auto *content =
            dynamic_cast<PaymentDetailsViewController *>(details->contentViewController())) {
        content->setPaymentViewModel(new PaymentViewModel(
            PaymentViewModel::Value::forTemplate(paymentTemplate), *list->managedObjectContext()));
        const bool isNew = paymentTemplate == nullptr;
        if (PaymentMetadataViewController *metadata = content->metadataViewController())
            metadata->setTypeChangable(isNew);
        content->setShouldValidateWhenAppear(!isNew);
    }
    if (m_detailsController)
        m_detailsController->close();
    if (WindowDocument *owner = document())
        owner->addWindowController(details.get());
    details->setAttribute(Qt::WA_DeleteOnClose);
    details->setParent(this, Qt::Sheet | Qt::Window);
    details->setWindowModality(Qt::WindowModal);
    m_detailsController = details.release();
    // The sheet opens after the current event, as the click that asked for it has finished.
    QTimer::singleShot(0, m_detailsController, [details = m_detailsController] {
        if (details)
            details->showWindow();
    });
}

void PaymentTemplateSettingsWindowController::searchWithField(const QString &typed)
{
    PaymentTemplatesSettingsViewController *list = listController();
    if (!list)
        return;
    if (typed.isEmpty()) {
        list->arrayController()->setFilterPredicate(std::nullopt);
        return;
    }
    // The title, the two creditor names and, from four characters, the accounts; the other
    // account forms of the editor's template search are not used here.
    list->arrayController()->setFilterPredicate(
        platform::Predicate::orPredicate(templateSearchPredicates(typed).mid(0, 4)));
}

} // namespace tarnwick
