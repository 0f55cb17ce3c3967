#include "csvpaymentslistviewcontroller.h"

#include "csverrorlistviewcontroller.h"
#include "csvfinishimportingviewcontroller.h"
#include "csvimportwindowcontroller.h"

#include <import/csv/csvpaymentslistviewmodel.h>
#include <import/csv/csvpaymentstablemodel.h>

#include <entry/executiondatewarning.h>
#include <entry/paymentdetailsviewcontroller.h>
#include <entry/paymentdetailswindowcontroller.h>
#include <entry/paymentmetadataviewcontroller.h>
#include <entry/paymentorderabilitytexts.h>
#include <model/basepayment.h>
#include <platform/clock.h>
#include <platform/store/objectcontext.h>
#include <resources/localizedcount.h>
#include <resources/localizedstrings.h>
#include <rules/paymentviewmodel.h>
#include <ui/alertdescription.h>
#include <ui/documentwindow.h>
#include <ui/navigationviewcontroller.h>
#include <ui/screenfit.h>
#include <ui/storyboardscene.h>
#include <ui/windowkeys.h>
#include <ui/windowdocument.h>

#include <QAction>
#include <QApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QKeySequence>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QShortcut>
#include <QScreen>
#include <QShowEvent>
#include <QSplitter>
#include <QStyle>
#include <QTableView>
#include <QTimer>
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
    , m_moveDatesButton(
          new QPushButton(LocalizedStrings::lookup(u"import_csv.issues.move_dates"_s), this))
    , m_splitter(new QSplitter(Qt::Vertical, this))
    , m_issuesView(new CSVErrorListViewController)
    , m_textLabel(new QLabel(this))
    , m_invalidLinesLabel(new QLabel(this))
{
    m_tableView->setModel(m_tableModel);
    m_tableModel->setWarningIcon(style()->standardIcon(QStyle::SP_MessageBoxWarning));
    m_tableView->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_tableView->setSelectionMode(QAbstractItemView::ExtendedSelection);
    m_tableView->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // The rows are headed by their line in the file, as the list below names them.
    m_tableView->verticalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    m_tableView->horizontalHeader()->setSectionsMovable(true);
    // The mark stays first; only the payments table's own columns move.
    m_tableView->horizontalHeader()->setFirstSectionMovable(false);
    m_tableView->horizontalHeader()->setContextMenuPolicy(Qt::CustomContextMenu);
    m_tableView->horizontalHeader()->setStretchLastSection(true);
    m_tableView->setColumnWidth(CSVPaymentsTableModel::iconColumn, 28);
    // Tab leaves the list for the buttons; the arrow keys walk the rows.
    m_tableView->setTabKeyNavigation(false);
    m_removeButton->setIcon(style()->standardIcon(QStyle::SP_TrashIcon));
    m_removeButton->setToolTip(LocalizedStrings::paymentsTooltipsRemove());
    m_continueButton->setDefault(true);
    m_issuesView->setEmbedded(true);
    m_moveDatesButton->hide();

    auto *table = new QWidget;
    auto *rows = new QHBoxLayout;
    rows->addWidget(m_removeButton);
    rows->addWidget(m_editButton);
    rows->addStretch(1);
    rows->addWidget(m_textLabel);
    auto *tableLayout = new QVBoxLayout(table);
    tableLayout->setContentsMargins(QMargins());
    tableLayout->addWidget(m_tableView, 1);
    tableLayout->addLayout(rows);
    // The reasons are the point of the step: they get room of their own, not a tooltip.
    m_splitter->addWidget(table);
    m_splitter->addWidget(m_issuesView);
    m_splitter->setStretchFactor(0, 3);
    m_splitter->setStretchFactor(1, 2);
    m_splitter->setChildrenCollapsible(false);
    auto *rejected = new QHBoxLayout;
    rejected->addWidget(m_invalidLinesLabel);
    rejected->addStretch(1);
    rejected->addWidget(m_moveDatesButton);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(m_cancelButton);
    buttons->addWidget(m_continueButton);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_splitter, 1);
    layout->addLayout(rejected);
    layout->addLayout(buttons);
    setMinimumSize(760, 440);
    // Tab goes down the step as it reads: the payments and their buttons, the reasons and theirs,
    // then the step's own buttons.
    chainTabOrder(QList<QWidget *>{m_tableView, m_removeButton, m_editButton,
                                   m_issuesView->tableView(), m_issuesView->saveLogButton(),
                                   m_issuesView->saveLinesButton(), m_moveDatesButton,
                                   m_cancelButton, m_continueButton});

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
    connect(m_moveDatesButton, &QPushButton::clicked, this, [this] { moveToNextPossibleDates(); });
    connect(m_issuesView, &CSVErrorListViewController::lineActivated, this,
            [this](qint64 line) { selectLine(line); });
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
    m_tableModel->setViewModel(nullptr);
    m_tableModel->setPayments({});
}

QSize CSVPaymentsListViewController::sizeHint() const
{
    // Room for the columns that matter and a few reasons, within the screen.
    QSize wanted(1000, 640);
    if (const QScreen *shown = screen())
        wanted = wanted.boundedTo(shown->availableGeometry().size() - QSize(40, 80));
    return wanted.expandedTo(minimumSize());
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
    // The step arrives with the focus of the one before gone: the keyboard starts in the list.
    if (!isAncestorOf(QApplication::focusWidget()))
        m_tableView->setFocus(Qt::OtherFocusReason);
    updateStatusText();
    // The window still has the small size of the reading step, and the frame's own resize
    // follows this event with sizes its layouts kept from then: the window grows once the
    // step is in place, to what the list asks for and the screen allows.
    if (!m_grown) {
        m_grown = true;
        QTimer::singleShot(0, this, [this] { fitToContent(window(), sizeHint()); });
    }
}

void CSVPaymentsListViewController::loadView()
{
    if (m_viewModel || !m_context)
        return;
    CSVPaymentsListViewModel::Judging judging;
    judging.now = platform::Clock::now();
    // The order step's own rules: the bank's allowed days and its words for a file's refusal.
    judging.allowedDays = [](const QString &iid) { return allowedExecutionDays(iid); };
    judging.describeRefusal = [](const PaymentOrderability::Refusal &refusal) {
        return describePaymentOrderabilityRefusal(refusal);
    };
    const WindowDocument *document = documentOfWindow(this);
    judging.documentContext = document ? document->managedObjectContext() : nullptr;
    m_viewModel = std::make_unique<CSVPaymentsListViewModel>(
        *m_context, m_invalidPaymentsCount, m_errors, m_paymentLines, std::move(judging));
    m_viewModel->setRefusedLineTexts(m_lineTexts);
    m_tableModel->setViewModel(m_viewModel.get());
    m_tableModel->setPayments(m_viewModel->payments());
    m_tableView->resizeColumnsToContents();
    m_invalidLinesLabel->setText(m_viewModel->invalidLinesText());
    // Lines that could not be read are told only when there are some: "0 lines" beside the
    // invalid payments would read as a contradiction.
    m_invalidLinesLabel->setHidden(m_errors.isEmpty());
    updateIssues();
    updateButtons();
}

void CSVPaymentsListViewController::updateIssues()
{
    if (!m_viewModel)
        return;
    m_issuesView->setIssues(m_viewModel->issues());
    m_moveDatesButton->setVisible(m_viewModel->dateWarningCount() > 0);
}

void CSVPaymentsListViewController::selectLine(qint64 line)
{
    if (!m_viewModel)
        return;
    const QList<Payment *> &payments = m_viewModel->payments();
    for (qsizetype row = 0; row < payments.size(); ++row) {
        if (m_viewModel->lineOf(payments.at(row)) == line) {
            m_tableView->selectRow(int(row));
            m_tableView->scrollTo(m_tableModel->index(int(row), 0));
            return;
        }
    }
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
    updateIssues();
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
                m_viewModel->rejudge(payment);
                m_tableModel->refreshRow(int(m_viewModel->payments().indexOf(payment)));
                updateStatusText();
                updateIssues();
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

void CSVPaymentsListViewController::moveToNextPossibleDates()
{
    if (!m_viewModel || m_viewModel->moveToNextPossibleDates() == 0)
        return;
    m_tableModel->setPayments(m_viewModel->payments());
    updateStatusText();
    updateIssues();
}

void CSVPaymentsListViewController::continueImport()
{
    NavigationViewController *navigation = NavigationViewController::navigationController(this);
    if (!navigation || !m_viewModel)
        return;
    // The same payment twice would be paid twice: the user decides, the safe way first.
    bool withoutDuplicates = false;
    if (const qint64 twins = m_viewModel->duplicateCount(); twins > 0) {
        const int answer =
            m_services.askAlert
                ? m_services.askAlert(
                      window(), {formatCount(u"import_csv.duplicates.question"_s, twins),
                                 LocalizedStrings::lookup(u"import_csv.duplicates.information"_s),
                                 AlertDescription::Style::warning,
                                 {LocalizedStrings::lookup(u"import_csv.duplicates.skip"_s),
                                  LocalizedStrings::lookup(u"import_csv.duplicates.import_all"_s),
                                  LocalizedStrings::generalButtonCancel()}})
                : 0;
        if (answer != 0 && answer != 1)
            return;
        withoutDuplicates = answer == 0;
    }
    std::unique_ptr<CSVFinishImportingViewController> finish =
        StoryboardScene::instantiateController(StoryboardScene::Import::finish());
    finish->setAfterImporting(m_afterImporting);
    finish->setContext(m_context);
    finish->setFilePath(m_filePath);
    finish->setShouldGenerateTemplates(m_shouldGenerateTemplates);
    // Invalid payments stay behind in the import store.
    const QList<Payment *> payments = m_viewModel->paymentsToImport(withoutDuplicates);
    finish->setPayments(payments);
    finish->setSummary(m_viewModel->summary(payments));
    navigation->push(std::move(finish), NavigationViewController::WindowResize::Keep,
                     NavigationViewController::Animation::Animated);
}

} // namespace tarnwick
