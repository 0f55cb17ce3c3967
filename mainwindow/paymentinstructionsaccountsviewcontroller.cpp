#include "paymentinstructionsaccountsviewcontroller.h"

#include <model/debitaccount.h>
#include <platform/store/fetchedresultscontroller.h>
#include <resources/localizedstrings.h>

#include <QListWidget>
#include <QSignalBlocker>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace tarnwick {

PaymentInstructionsAccountsViewController::PaymentInstructionsAccountsViewController(
    QWidget *parent)
    : QWidget(parent)
    , m_tableView(new QListWidget(this))
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_tableView);
    m_tableView->setSelectionMode(QAbstractItemView::SingleSelection);
    connect(m_tableView, &QListWidget::itemSelectionChanged, this,
            &PaymentInstructionsAccountsViewController::reportSelection);
}

void PaymentInstructionsAccountsViewController::setManagedObjectContext(
    platform::ObjectContext *context)
{
    delete m_controller;
    m_controller = nullptr;
    m_context = context;
    if (!context)
        return;
    platform::FetchRequest request;
    request.entityName = DebitAccount::entityName.toString();
    request.predicate = platform::Predicate::format(u"isDone = true"_s);
    request.sortDescriptors = {{u"name"_s, true, platform::SortDescriptor::Comparison::Localized}};
    m_controller = new platform::FetchedResultsController(context, request, this);
    // A failed fetch lists no account.
    (void)m_controller->performFetch();
    connect(m_controller, &platform::FetchedResultsController::didChangeContent, this,
            &PaymentInstructionsAccountsViewController::reload);
}

QList<DebitAccount *> PaymentInstructionsAccountsViewController::accounts() const
{
    QList<DebitAccount *> found;
    if (m_controller && m_context)
        for (platform::ManagedObject *object : m_controller->fetchedObjects())
            if (auto *account = dynamic_cast<DebitAccount *>(object))
                found.append(account);
    return found;
}

void PaymentInstructionsAccountsViewController::reload()
{
    const QList<DebitAccount *> listed = accounts();
    // The chosen account stays chosen; its row may have moved.
    const QString chosenName = m_tableView->selectedItems().isEmpty()
                                   ? QString()
                                   : m_tableView->selectedItems().constFirst()->text();
    const int chosenRow = m_tableView->selectedItems().isEmpty()
                              ? -1
                              : m_tableView->row(m_tableView->selectedItems().constFirst());
    {
        const QSignalBlocker quiet(m_tableView);
        m_tableView->clear();
        auto *header = new QListWidgetItem(
            LocalizedStrings::lookup(u"payment_instructions.accounts"_s), m_tableView);
        QFont bold = header->font();
        bold.setBold(true);
        header->setFont(bold);
        // The header chooses all accounts by choosing none.
        header->setFlags(Qt::ItemIsEnabled);
        for (const DebitAccount *account : listed)
            new QListWidgetItem(account->name().value_or(QString()), m_tableView);
        if (chosenRow > 0) {
            const QList<QListWidgetItem *> same =
                m_tableView->findItems(chosenName, Qt::MatchExactly);
            if (!same.isEmpty())
                same.constFirst()->setSelected(true);
        }
    }
    if (m_delegate)
        m_delegate->didChangeAccountsCount(int(listed.size()));
    reportSelection();
}

void PaymentInstructionsAccountsViewController::reportSelection()
{
    // Rows are filled from `accounts()` and filled anew whenever it changes: row r shows
    // account r - 1.
    DebitAccount *account = nullptr;
    const QList<QListWidgetItem *> selected = m_tableView->selectedItems();
    if (!selected.isEmpty())
        account = accounts().value(m_tableView->row(selected.constFirst()) - 1);
    if (m_delegate)
        m_delegate->didSelect(account);
}

} // namespace tarnwick
