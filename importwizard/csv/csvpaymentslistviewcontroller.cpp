#include "csvpaymentslistviewcontroller.h"

#include "csverrorlistviewcontroller.h"
#include "csvfinishimportingviewcontroller.h"
#include "csvimportwindowcontroller.h"

#include <import/csv/csvpaymentslistviewmodel.h>
#include <import/csv/csvpaymentstablemodel.h>

#include <entry/paymentdetailsviewcontroller.h>
#include <entry/paymentdetailswindowcontroller.h>
#include <entry/paymentmetadataviewcontroller.h>
#include <model/basepayment.h>
#include <platform/store/objectcontext.h>
#include <resources/localizedstrings.h>
#include <rules/paymentviewmodel.h>
#include <ui/navigationviewcontroller.h>
#include <ui/storyboardscene.h>

#include <QAction>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QKeySequence>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QShortcut>
#include <QShowEvent>
#include <QStyle>
#include <QTableView>
#include <QVBoxLayout>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace tarnwick {

CSVPaymentsListViewController::CSVPaymentsListViewController(QWidget *parent)
    : QWidget(parent)
    , m_services(CSVImportServices::shared())
    , m_tableView(new QTableView(this))
    , m_tableModel(new CSVPaymentsTableModel(this))
    , m_removeButton(new QPushButton(this))
    , m_editButton(new QPushButton(LocalizedStrings::generalButtonEdit(), this))
    , m_continueButton(
          new QPushButton(LocalizedStrings::importCsvPaymentListImportValidPayments(), this))
    , m_cancelButton(new QPushButton(LocalizedStrings::generalButtonCancel(), this))
    , m_showErrorsButton(new QPushButton(LocalizedStrings::importCsvPaymentListShow(), this))
    , m_textLabel(new QLabel(this))
    , m_invalidLinesLabel(new QLabel(this))
{
    m_tableView->setModel(m_tableModel);
    m_tableView->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_tableView->setSelectionMode(QAbstractItemView::ExtendedSelection);
    m_tableView->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_tableView->verticalHeader()->hide();
    m_tableView->horizontalHeader()->setSectionsMovable(true);
    // The mark stays first; only the payments table's own columns move.
    m_tableView->horizontalHeader()->setFirstSectionMovable(false);
    m_tableView->horizontalHeader()->setContextMenuPolicy(Qt::CustomContextMenu);
    m_tableView->horizontalHeader()->setStretchLastSection(true);
    m_tableView->setColumnWidth(CSVPaymentsTableModel::iconColumn, 28);
    m_removeButton->setIcon(style()->standardIcon(QStyle::SP_TrashIcon));
    m_removeButton->setToolTip(LocalizedStrings::paymentsTooltipsRemove());
    m_continueButton->setDefault(true);

    auto *rows = new QHBoxLayout;
    rows->addWidget(m_removeButton);
    rows->addWidget(m_editButton);
    rows->addStretch(1);
    rows->addWidget(m_textLabel);
    auto *rejected = new QHBoxLayout;
    rejected->addWidget(m_invalidLinesLabel);
    rejected->addWidget(m_showErrorsButton);
    rejected->addStretch(1);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(m_cancelButton);
    buttons->addWidget(m_continueButton);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_tableView, 1);
    layout->addLayout(rows);
    layout->addLayout(rejected);
    layout->addLayout(buttons);
    setMinimumSize(820, 420);

    connect(m_tableView->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            [this] { updateButtons(); });
    connect(m_tableModel, &QAbstractItemModel::modelReset, this, [this] { updateButtons(); });
    connect(m_tableView, &QTableView::doubleClicked, this, [this] { editSelectedPayment(); });
    connect(m_tableView->horizontalHeader(), &QHeaderView::customContextMenuRequested, this,
            [this](const QPoint &position) {
                if (m_columnMenu)
                    m_columnMenu->popup(
                        m_tableView->horizontalHeader()->viewport()->mapToGlobal(position));
            });
    connect(m_editButton, &QPushButton::clicked, this, [this] { editSelectedPayment(); });
    connect(m_removeButton, &QPushButton::clicked, this, [this] { removeSelectedPayments(); });
    connect(m_showErrorsButton, &QPushButton::clicked, this, [this] { showErrorList(); });
    connect(m_continueButton, &QPushButton::clicked, this, [this] { continueImport(); });
    connect(m_cancelButton, &QPushButton::clicked, this,
            [this] { CSVImportWindowController::closeWindowOf(this); });
    auto *escape = new QShortcut(QKeySequence::Cancel, this);
    escape->setContext(Qt::WidgetWithChildrenShortcut);
    connect(escape, &QShortcut::activated, this,
            [this] { CSVImportWindowController::closeWindowOf(this); });
    updateButtons();
}

CSVPaymentsListViewController::~CSVPaymentsListViewController()
{
    // An editor still open works on a payment of the context: it goes before the context.
    delete m_controller.data();
    // The rows point into the context's objects: the table lets go of them first.
    m_tableModel->setPayments({});
}

void CSVPaymentsListViewController::setContext(std::shared_ptr<platform::ObjectContext> context)
{
    m_context = std::move(context);
    m_viewModel.reset();
}

qint64 CSVPaymentsListViewController::invalidPaymentsCount() const
{
    return m_viewModel ? m_viewModel->invalidPaymentsCount() : m_invalidPaymentsCount;
}

void CSVPaymentsListViewController::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    loadView();
    if (!m_columnMenu)
        buildColumnMenu();
    updateStatusText();
}

void CSVPaymentsListViewController::loadView()
{
    if (m_viewModel || !m_context)
        return;
    m_viewModel =
        std::make_unique<CSVPaymentsListViewModel>(*m_context, m_invalidPaymentsCount, m_errors);
    m_tableModel->setPayments(m_viewModel->payments());
    m_tableView->resizeColumnsToContents();
    m_invalidLinesLabel->setText(m_viewModel->invalidLinesText());
    m_showErrorsButton->setEnabled(!m_errors.isEmpty());
    // Lines that could not be read are told only when there are some: "0 lines" beside the
    // invalid payments would read as a contradiction.
    m_invalidLinesLabel->setHidden(m_errors.isEmpty());
    m_showErrorsButton->setHidden(m_errors.isEmpty());
    updateButtons();
}

void CSVPaymentsListViewController::buildColumnMenu()
{
    m_columnMenu = new QMenu(this);
    const QHeaderView *header = m_tableView->horizontalHeader();
    for (int visual = 0; visual < header->count(); ++visual) {
        const int column = header->logicalIndex(visual);
        const std::optional<TableLayoutColumnID> id = CSVPaymentsTableModel::columnID(column);
        if (!id)
            continue;
        QAction *action = m_columnMenu->addAction(CSVPaymentsTableModel::columnTitle(*id));
        action->setCheckable(true);
        action->setChecked(!header->isSectionHidden(column));
        connect(action, &QAction::triggered, this, [this, column, action] {
            const bool shown = m_tableView->isColumnHidden(column);
            m_tableView->setColumnHidden(column, !shown);
            action->setChecked(shown);
        });
    }
}

void CSVPaymentsListViewController::updateStatusText()
{
    if (m_viewModel)
        m_textLabel->setText(m_viewModel->statusText());
}

void CSVPaymentsListViewController::updateButtons()
{
    const QList<qsizetype> rows = selectedRows();
    m_removeButton->setEnabled(CSVPaymentsListViewModel::canRemove(rows));
    m_editButton->setEnabled(CSVPaymentsListViewModel::canEdit(rows));
}

QList<qsizetype> CSVPaymentsListViewController::selectedRows() const
{
    QList<qsizetype> rows;
    const QModelIndexList selected = m_tableView->selectionModel()->selectedRows();
    for (const QModelIndex &index : selected)
        rows.append(index.row());
    std::sort(rows.begin(), rows.end());
    return rows;
}

void CSVPaymentsListViewController::reloadPayments()
{
    m_tableModel->setPayments(m_viewModel->payments());
    updateStatusText();
    updateButtons();
}

void CSVPaymentsListViewController::editSelectedPayment()
{
    if (isWindow() || !m_viewModel || m_controller)
        return;
    const QList<qsizetype> rows = selectedRows();
    std::optional<CSVPaymentsListViewModel::Edit> edit = m_viewModel->editSelectedPayment(rows);
    if (!edit)
        return;
    Payment *payment = m_viewModel->payments().at(rows.first());
    std::unique_ptr<PaymentDetailsWindowController> editor =
        StoryboardScene::instantiateController(StoryboardScene::Payments::details());
    if (auto *details =
            dynamic_cast<PaymentDetailsViewController *>(editor->contentViewController())) {
        details->setPaymentViewModel(edit->model.release());
        // The line's payment type stays what the file said.
        if (PaymentMetadataViewController *metadata = details->metadataViewController())
            metadata->setTypeChangable(false);
    }
    // Saving in the editor marks the payment done; the list learns it when the editor closes,
    // whether or not it was saved.
    connect(editor.get(), &DocumentWindowController::windowWillClose, this,
            [this, payment, didSave = std::move(edit->didSave)] {
                if (!m_viewModel || !m_viewModel->payments().contains(payment))
                    return;
                if (payment->isDone() && didSave)
                    didSave();
                m_tableModel->refreshRow(int(m_viewModel->payments().indexOf(payment)));
                updateStatusText();
            });
    editor->setAttribute(Qt::WA_DeleteOnClose);
    editor->setParent(window(), Qt::Sheet | Qt::Window);
    editor->setWindowModality(Qt::WindowModal);
    m_controller = editor.release();
    m_controller->show();
}

void CSVPaymentsListViewController::removeSelectedPayments()
{
    if (!m_viewModel)
        return;
    const QList<qsizetype> rows = selectedRows();
    if (rows.isEmpty())
        return;
    // The table lets go of the rows before their objects are deleted.
    m_tableView->clearSelection();
    m_viewModel->removeSelectedPayments(rows);
    reloadPayments();
}

void CSVPaymentsListViewController::showErrorList()
{
    NavigationViewController *navigation = NavigationViewController::navigationController(this);
    if (!navigation)
        return;
    std::unique_ptr<CSVErrorListViewController> list =
        StoryboardScene::instantiateController(StoryboardScene::Import::errors());
    list->setErrors(m_errors);
    navigation->push(std::move(list), NavigationViewController::WindowResize::Keep,
                     NavigationViewController::Animation::Animated);
}

void CSVPaymentsListViewController::continueImport()
{
    NavigationViewController *navigation = NavigationViewController::navigationController(this);
    if (!navigation || !m_viewModel)
        return;
    std::unique_ptr<CSVFinishImportingViewController> finish =
        StoryboardScene::instantiateController(StoryboardScene::Import::finish());
    finish->setAfterImporting(m_afterImporting);
    finish->setContext(m_context);
    finish->setFilePath(m_filePath);
    finish->setShouldGenerateTemplates(m_shouldGenerateTemplates);
    // Invalid payments stay behind in the import store.
    finish->setPayments(m_viewModel->paymentsToImport());
    navigation->push(std::move(finish), NavigationViewController::WindowResize::ToFit,
                     NavigationViewController::Animation::Animated);
}

} // namespace tarnwick
