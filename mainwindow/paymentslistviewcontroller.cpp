#include "paymentslistviewcontroller.h"

#include "paymentcolumns.h"
#include "paymentslistload.h"
#include "paymentstablemodel.h"
#include "paymentstotals.h"

#include <model/amounttexts.h>
#include <model/basepayment.h>
#include <model/tablelayout.h>
#include <platform/notificationcenter.h>
#include <platform/store/fetchedresultscontroller.h>
#include <platform/store/objectcontext.h>
#include <resources/localizedcount.h>
#include <resources/localizedstrings.h>
#include <rules/paymentviewmodel.h>

#include <QAction>
#include <QElapsedTimer>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QSet>
#include <QTableView>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace tarnwick {

namespace {

// Every payment outside the trash: sent or archived, or new.
platform::Predicate notInTrash()
{
    return platform::Predicate::orPredicate(
        {Payment::predicate(SidebarGroup::sent), Payment::predicate(SidebarGroup::payments)});
}

/// Whether \a changes may change the totals: rows came or went, or a payment's amount or
/// currency changed (a payment not saved yet notes no previous values: any change of it counts).
bool mayChangeTotals(const platform::FetchedResultsController::Changes &changes)
{
    if (!changes.inserted.isEmpty() || !changes.deleted.isEmpty())
        return true;
    const platform::EntityDescription *entity = nullptr;
    const platform::PropertyDescription *amount = nullptr;
    const platform::PropertyDescription *currency = nullptr;
    for (const platform::ManagedObject *object : changes.updated) {
        if (&object->entity() != entity) {
            entity = &object->entity();
            amount = entity->property(u"amount"_s);
            currency = entity->property(u"currency"_s);
        }
        if (object->isInserted() || !amount || !currency ||
            changes.previousValues.contains(object, *amount) ||
            changes.previousValues.contains(object, *currency))
            return true;
    }
    return false;
}

} // namespace

QString paymentsTotalsText(const QString &prefix, const QList<Payment *> &payments)
{
    PaymentsTotals totals;
    for (const Payment *payment : payments)
        totals.add(*payment);
    return totals.text(prefix);
}

PaymentsListViewController::PaymentsListViewController(QWidget *parent)
    : QWidget(parent)
    , m_builder(DefaultOption::caseInsensitive, paymentSearchPredicate)
{
    m_model = new PaymentsTableModel(this);
    m_table = new QTableView(this);
    // Tab leaves the list for the next pane instead of walking its cells.
    m_table->setTabKeyNavigation(false);
    m_totalsLabel = new QLabel(this);
    m_selectedLabel = new QLabel(this);
    m_loadTimer = new QTimer(this);
    m_loadTimer->setInterval(0);
    connect(m_loadTimer, &QTimer::timeout, this, &PaymentsListViewController::loadPieces);
    setUpTable();

    auto *totals = new QHBoxLayout;
    totals->addWidget(m_totalsLabel);
    totals->addStretch();
    totals->addWidget(m_selectedLabel);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_table);
    layout->addLayout(totals);

    platform::NotificationCenter::defaultCenter().addObserver(
        paymentNotifications::didCreateNew, nullptr, this,
        [this](const platform::Notification &) { refetch(); });
    updateTotals();
}

PaymentsListViewController::~PaymentsListViewController()
{
    // The table and its model go after this object: they must not call back into it.
    disconnect(m_table->selectionModel(), nullptr, this, nullptr);
    delete m_fetchController;
}

void PaymentsListViewController::setUpTable()
{
    m_table->setModel(m_model);
    m_table->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_table->setSelectionMode(QAbstractItemView::ExtendedSelection);
    m_table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_table->setWordWrap(false);
    m_table->verticalHeader()->hide();
    // Rows are dragged onto the sidebar's accounts and tags; the list itself takes no drops.
    m_table->setDragEnabled(true);
    m_table->setDragDropMode(QAbstractItemView::DragOnly);
    m_table->setDefaultDropAction(Qt::MoveAction);
    m_table->installEventFilter(this);

    QHeaderView *header = m_table->horizontalHeader();
    header->setSectionsMovable(true);
    header->setSectionsClickable(true);
    header->setSortIndicatorShown(true);
    header->setSortIndicator(-1, Qt::AscendingOrder);
    header->setStretchLastSection(false);
    header->resizeSection(PaymentsTableModel::status, 24);
    for (const PaymentColumn &column : paymentColumns()) {
        const int logical = PaymentsTableModel::column(columnIDText(column.id));
        // Never narrower than its title: "Currency" in 40 pixels reads "urrenc".
        header->resizeSection(logical,
                              std::max(column.defaultWidth, header->sectionSizeHint(logical)));
        header->setSectionHidden(logical, !column.shownByDefault);
    }
    header->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(header, &QWidget::customContextMenuRequested, this, [this, header](QPoint at) {
        QMenu *menu = makeHeaderMenu();
        menu->setAttribute(Qt::WA_DeleteOnClose);
        menu->popup(header->mapToGlobal(at));
    });
    connect(header, &QHeaderView::sortIndicatorChanged, this,
            &PaymentsListViewController::sortIndicatorChanged);
    connect(header, &QHeaderView::sectionMoved, this, &PaymentsListViewController::sectionMoved);

    connect(m_table, &QAbstractItemView::doubleClicked, this,
            [this](const QModelIndex &index) { openRow(index.row()); });
    connect(m_table->selectionModel(), &QItemSelectionModel::selectionChanged, this, [this] {
        updateTotals();
        Q_EMIT selectionChanged();
    });
}

void PaymentsListViewController::setManagedObjectContext(platform::ObjectContext *context)
{
    if (m_context == context)
        return;
    if (m_context)
        disconnect(m_context, nullptr, this, nullptr);
    m_context = context;
    if (context) {
        connect(context, &QObject::destroyed, this, &PaymentsListViewController::contextDestroyed);
        // A key reached through a relationship (an account's name) changes no listed payment.
        connect(context, &platform::ObjectContext::objectsDidChange, this,
                [this](const platform::ObjectsChange &change) {
                    m_model->followRelatedChanges(change);
                });
    }
    // A first context of a hidden list: nothing shows its rows yet, and the predicate a window
    // sets as it shows (its sidebar's row) would fetch them all again. Without one, the list
    // fetches on the next turn of the event loop, before anything is painted.
    if (context && !m_fetchController && !isVisible()) {
        m_fetchPending = true;
        QMetaObject::invokeMethod(this, &PaymentsListViewController::fetchIfPending,
                                  Qt::QueuedConnection);
        return;
    }
    makeFetch();
}

void PaymentsListViewController::fetchIfPending()
{
    if (m_fetchPending)
        makeFetch();
}

void PaymentsListViewController::setPredicate(const std::optional<platform::Predicate> &predicate)
{
    // The row chosen again (as the window shows again) lists what the live list holds: a long
    // list is not read again for it.
    if (predicate == m_predicate && m_searchString.isEmpty() && (m_fetchController || m_load))
        return;
    m_predicate = predicate;
    m_searchString.clear();
    updateFilter();
}

void PaymentsListViewController::setSearchString(const QString &text)
{
    m_searchString = text;
    updateFilter();
}

void PaymentsListViewController::updateFilter()
{
    const std::optional<platform::Predicate> old = m_filterPredicate;
    if (const std::optional<platform::Predicate> query = m_builder.predicate(m_searchString))
        // A search looks through every payment outside the trash, whatever the sidebar shows.
        m_filterPredicate = platform::Predicate::andPredicate({notInTrash(), *query});
    else
        m_filterPredicate = m_predicate;
    if (!m_fetchController || old != m_filterPredicate)
        makeFetch();
    else
        refetch();
}

void PaymentsListViewController::makeFetch()
{
    m_fetchPending = false;
    m_load.reset();
    m_loadTimer->stop();
    delete m_fetchController;
    m_fetchController = nullptr;
    if (!m_context) {
        m_model->clear();
        contentChanged();
        return;
    }
    // Reading a long list and sorting it holds the main thread for seconds on a busy machine.
    if (m_loadsInSteps && !m_context->hasChanges()) {
        startLoad();
        return;
    }
    makeFetchController();
    refetch();
}

void PaymentsListViewController::makeFetchController()
{
    delete m_fetchController;
    platform::FetchRequest request;
    request.entityName = Payment::entityName.toString();
    request.predicate = m_filterPredicate.value_or(platform::Predicate());
    request.sortDescriptors = {{u"id"_s, true}};
    m_fetchController = new platform::FetchedResultsController(m_context, request, this);
    // A turn's changes move only the rows they touch; a list they empty is emptied whole. The
    // totals are worked out again only when they may have changed.
    connect(m_fetchController, &platform::FetchedResultsController::didChangeContent, this,
            [this](const platform::FetchedResultsController::Changes &changes) {
                if (m_fetchController->fetchedObjects().isEmpty())
                    m_model->setPayments({});
                else
                    m_model->mergeChanges(changes);
                if (m_paymentsChanged)
                    m_paymentsChanged();
                if (mayChangeTotals(changes))
                    updateTotals();
            });
}

void PaymentsListViewController::startLoad()
{
    makeFetchController();
    // Made only to carry the request: it is given what the pieces read, and follows the
    // changes from then on.
    const platform::FetchRequest request = m_fetchController->fetchRequest();
    delete m_fetchController;
    m_fetchController = nullptr;
    m_model->clear();
    m_load = std::make_unique<PaymentsListLoad>(*m_context, request,
                                                [model = m_model] { return model->rowOrder(); });
    m_loadTimer->start();
}

void PaymentsListViewController::loadPieces()
{
    if (!m_load || !m_context) {
        m_loadTimer->stop();
        return;
    }
    QElapsedTimer spent;
    spent.start();
    PaymentsListLoad::State state;
    do
        state = m_load->step();
    while (state == PaymentsListLoad::State::going && spent.elapsed() < m_loadSlice.count());
    if (state == PaymentsListLoad::State::going)
        return;
    m_loadTimer->stop();
    std::unique_ptr<PaymentsListLoad> load = std::move(m_load);
    m_loadsInSteps = false;
    if (state == PaymentsListLoad::State::done) {
        makeFetchController();
        m_fetchController->setFetchedObjects(load->takeFetched());
        m_model->setSortedRows(load->takeRows());
        if (m_paymentsChanged)
            m_paymentsChanged();
        m_totalsLabel->setText(
            load->totals().text(LocalizedStrings::lookup(u"total_status_bar.totals"_s)));
        m_selectedLabel->setText(paymentsTotalsText(
            LocalizedStrings::lookup(u"total_status_bar.selected"_s), selectedPayments()));
    } else if (state == PaymentsListLoad::State::stale && !m_context->hasChanges()) {
        // Changed while it was read, and saved: read again from the start.
        m_loadsInSteps = true;
        startLoad();
        return;
    } else {
        // A change not saved yet is merged by the fetch, and a failed read shows an empty list.
        makeFetchController();
        refetch();
    }
    Q_EMIT loaded();
}

void PaymentsListViewController::refetch()
{
    if (m_load) {
        startLoad();
        return;
    }
    if (!m_fetchController)
        return;
    // A failed fetch shows an empty list; nothing else is to be done about it here.
    (void)m_fetchController->performFetch();
    contentChanged();
}

void PaymentsListViewController::contentChanged()
{
    QList<Payment *> payments;
    if (m_fetchController) {
        payments.reserve(m_fetchController->fetchedObjects().size());
        for (platform::ManagedObject *object : m_fetchController->fetchedObjects())
            if (auto *payment = dynamic_cast<Payment *>(object))
                payments.append(payment);
    }
    m_model->setPayments(payments);
    if (m_paymentsChanged)
        m_paymentsChanged();
    updateTotals();
}

void PaymentsListViewController::contextDestroyed()
{
    // The payments went with their context: forget them without reading them.
    const bool loading = m_load != nullptr;
    m_load.reset();
    m_loadTimer->stop();
    delete m_fetchController;
    m_fetchController = nullptr;
    m_lastAppliedLayout = nullptr;
    m_model->clear();
    updateTotals();
    if (loading)
        Q_EMIT loaded();
}

void PaymentsListViewController::updateTotals()
{
    m_totalsLabel->setText(paymentsTotalsText(
        LocalizedStrings::lookup(u"total_status_bar.totals"_s), arrangedPayments()));
    m_selectedLabel->setText(paymentsTotalsText(
        LocalizedStrings::lookup(u"total_status_bar.selected"_s), selectedPayments()));
}

QList<Payment *> PaymentsListViewController::arrangedPayments() const
{
    return m_model->payments();
}

QList<Payment *> PaymentsListViewController::selectedPayments() const
{
    QModelIndexList rows = m_table->selectionModel()->selectedRows();
    std::sort(rows.begin(), rows.end(),
              [](const QModelIndex &a, const QModelIndex &b) { return a.row() < b.row(); });
    QList<Payment *> payments;
    for (const QModelIndex &row : std::as_const(rows))
        if (Payment *payment = m_model->payment(row.row()))
            payments.append(payment);
    return payments;
}

std::optional<QList<Payment *>>
PaymentsListViewController::draggedPayments(const QList<int> &rows, quint64 generation) const
{
    // Row numbers mean something only for the rows they were taken from.
    if (generation != m_model->generation())
        return std::nullopt;
    QList<Payment *> payments;
    for (const int row : rows)
        if (Payment *payment = m_model->payment(row))
            payments.append(payment);
    return payments;
}

void PaymentsListViewController::openRow(int row)
{
    Payment *payment = m_model->payment(row);
    if (payment && m_openPayment)
        m_openPayment(payment);
}

bool PaymentsListViewController::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_table && event->type() == QEvent::KeyPress) {
        const auto *key = static_cast<QKeyEvent *>(event);
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
            const QModelIndexList rows = m_table->selectionModel()->selectedRows();
            if (rows.size() == 1)
                openRow(rows.first().row());
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

QMenu *PaymentsListViewController::makeHeaderMenu()
{
    auto *menu = new QMenu(this);
    QHeaderView *header = m_table->horizontalHeader();
    for (int visual = 0; visual < header->count(); ++visual) {
        const int logical = header->logicalIndex(visual);
        const QString identifier = PaymentsTableModel::identifier(logical);
        if (identifier.isEmpty())
            continue;
        QAction *item = menu->addAction(popupTitle(identifier));
        item->setCheckable(true);
        item->setChecked(!header->isSectionHidden(logical));
        // Showing or hiding a column is not stored; only saving a preset keeps it.
        connect(item, &QAction::toggled, this,
                [header, logical](bool shown) { header->setSectionHidden(logical, !shown); });
    }
    return menu;
}

void PaymentsListViewController::apply(TableLayout *layout)
{
    if (!layout)
        return;
    m_lastAppliedLayout = layout;
    QHeaderView *header = m_table->horizontalHeader();
    const QList<TableLayoutColumn *> columns = layout->columns();
    const qsizetype count = std::min<qsizetype>(columns.size(), paymentColumns().size());
    for (qsizetype position = 0; position < count; ++position) {
        const TableLayoutColumn *column = columns.at(position);
        // A stored identifier that names no column is skipped.
        const int logical = PaymentsTableModel::column(column->id().value_or(QString()));
        if (logical < 0)
            continue;
        header->resizeSection(logical, int(column->width()));
        header->setSectionHidden(logical, !column->isDisplayed());
        // The status column stays first.
        header->moveSection(header->visualIndex(logical), int(position) + 1);
    }
    // The key comes from the file: one the list cannot sort by falls back to the date.
    const QString stored = layout->sortOrderColumn().value_or(QString());
    const QString key = isKnownSortKey(stored) ? stored : u"executionDate"_s;
    m_model->setSortDescriptors({{key, layout->ascending()}});
    showSortIndicator();
}

void PaymentsListViewController::showSortIndicator()
{
    const platform::SortDescriptor first = m_model->sortDescriptors().value(0);
    const QString &key = first.keyPath;
    const bool ascending = first.ascending;
    int shownColumn = -1;
    for (const PaymentColumn &column : paymentColumns())
        if (column.sortKey == key)
            shownColumn = PaymentsTableModel::column(columnIDText(column.id));
    m_showingSort = true;
    m_table->horizontalHeader()->setSortIndicator(shownColumn, ascending ? Qt::AscendingOrder
                                                                         : Qt::DescendingOrder);
    m_showingSort = false;
}

void PaymentsListViewController::sortIndicatorChanged(int column, Qt::SortOrder order)
{
    if (m_showingSort)
        return;
    const std::optional<PaymentColumn> sorted =
        paymentColumn(PaymentsTableModel::identifier(column));
    if (!sorted || sorted->sortKey.isEmpty()) {
        // Columns without a key leave the order as it is.
        showSortIndicator();
        return;
    }
    m_model->setSortDescriptors({{sorted->sortKey, order == Qt::AscendingOrder}});
}

void PaymentsListViewController::sectionMoved(int logical, int oldVisual, int newVisual)
{
    // The status column stays first: nothing moves to or from its place.
    if (m_movingBack || (oldVisual != 0 && newVisual != 0))
        return;
    m_movingBack = true;
    QHeaderView *header = m_table->horizontalHeader();
    header->moveSection(header->visualIndex(logical), oldVisual);
    m_movingBack = false;
}

} // namespace tarnwick
