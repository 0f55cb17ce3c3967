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
#include <ui/windowdocument.h>

#include <QApplication>
#include <QLineEdit>
#include <QTableView>
#include <QTimer>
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
    setUpObjectTable(m_tableView, m_arrayController, [this] { deleteSelection(); });
    m_tableView->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_tableView->setColumnWidth(0, 24);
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
    , m_commands(
          new ObjectListCommands(this, {u"master_data.payment_templates.toolbar.create"_s,
                                        [this] { showDetails(nullptr); }, [this] { edit(); },
                                        [this](int clickedRow) { editClicked(clickedRow); }}))
    , m_searchTimer(new QTimer(this))
{
    // Each keystroke starts the wait anew.
    connect(searchItem(), &QLineEdit::textChanged, m_searchTimer, qOverload<>(&QTimer::start));
    auto *list = new PaymentTemplatesSettingsViewController(this);
    setContentViewController(list);
    m_commands->setList(list->arrayController(), list->tableView());
    m_searchTimer->setSingleShot(true);
    m_searchTimer->setInterval(700);
    connect(m_searchTimer, &QTimer::timeout, this,
            [this] { searchWithField(searchItem()->text()); });
    resize(600, 400);
    setFrameAutosaveName(frameKey);
}

PaymentTemplatesSettingsViewController *
PaymentTemplateSettingsWindowController::listController() const
{
    return dynamic_cast<PaymentTemplatesSettingsViewController *>(contentViewController());
}

QList<PaymentTemplate *>
PaymentTemplateSettingsWindowController::targetTemplates(int clickedRow) const
{
    return objectsOfClass<PaymentTemplate>(m_commands->targetObjects(clickedRow));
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
