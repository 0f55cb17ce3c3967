/*
 * Shows payment orders as a three-level tree of orders, groups and payments, narrowed by an
 * account filter and a text search. Data runs one way: the fetched objects pass through `rebuild`,
 * which keeps the matching ones in `m_filteredArray`, and `fill` writes that array into the item
 * model. Each model row carries its positions in the array, and `node` uses them to get from a row
 * back to the objects, so the array and the model must be renewed together. Search text is parsed
 * on a worker thread, while the filtering and all work on the widgets stay on the thread of the
 * view.
 */
#include "paymentinstructionslistviewcontroller.h"

#include <model/address.h>
#include <model/amounttexts.h>
#include <model/basepayment.h>
#include <model/dateformatters.h>
#include <model/debitaccount.h>
#include <model/paymentinstruction.h>
#include <model/paymentsgroup.h>
#include <model/searchquery.h>
#include <platform/store/fetchedresultscontroller.h>
#include <resources/localizedstrings.h>

#include <QEvent>
#include <QFileInfo>
#include <QFutureWatcher>
#include <QHeaderView>
#include <QPainter>
#include <QStandardItemModel>
#include <QStyledItemDelegate>
#include <QTreeView>
#include <QVBoxLayout>
#include <QtConcurrent/QtConcurrentRun>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace tarnwick {

namespace {

using Node = PaymentInstructionsListViewController::Node;

// Where a row's node lies in `filteredArray`: the order, the group (-1 for an order row) and the
// payment (-1 for order and group rows).
constexpr int instructionRole = Qt::UserRole + 1;
constexpr int groupRole = Qt::UserRole + 2;
constexpr int paymentRole = Qt::UserRole + 3;

// Column does not matter here: every cell of a top-level row has an invalid parent. Both the
// painting and the row height depend on this test, so the band always finds the extra height it
// needs.
bool isSeparatedOrder(const QModelIndex &index)
{
    // Every order row but the first has the band and the line above it.
    return index.isValid() && !index.parent().isValid() && index.row() > 0;
}

/// Draws the coloured blocks of the orders: the band in the colour of the order above and the
/// separator line over every order row but the first.
class InstructionsOutlineView final : public QTreeView {
public:
    using QTreeView::QTreeView;
    // Asked for the band's colour at each painting. Without a function, or when it returns
    // nothing, no band is filled, but the row's content still moves down.
    std::function<std::optional<QColor>(const QModelIndex &)> prevColor;

protected:
    // Paints a separated row in two parts. With a height of 29 and a band of 5, the strip covers
    // the top 5 pixels and the row itself is drawn in the 24 below.
    void drawRow(QPainter *painter, const QStyleOptionViewItem &option,
                 const QModelIndex &index) const override
    {
        // A row this low is drawn whole, without band or line.
        if (!isSeparatedOrder(index) || option.rect.height() <= 21) {
            QTreeView::drawRow(painter, option, index);
            return;
        }
        // The strip takes the viewport's width, so the band also runs on past the last column.
        const QRect strip(option.rect.x(), option.rect.y(), viewport()->width(),
                          PaymentInstructionsListViewController::bandHeight);
        if (const std::optional<QColor> band = prevColor ? prevColor(index) : std::nullopt)
            painter->fillRect(strip, *band);
        QStyleOptionViewItem content(option);
        content.rect.adjust(0, PaymentInstructionsListViewController::bandHeight, 0, 0);
        QTreeView::drawRow(painter, content, index);
        // Drawn after the row, whose cells fill their own background and would cover the line.
        painter->fillRect(QRect(content.rect.x(), content.rect.y(), viewport()->width(), 1),
                          palette().color(QPalette::Text));
    }
};

// Fixes the height of each row and leaves the width to the style, so columns can still be sized to
// their contents.
class RowHeightDelegate final : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        QSize size = QStyledItemDelegate::sizeHint(option, index);
        size.setHeight(isSeparatedOrder(index)
                           ? PaymentInstructionsListViewController::separatedRowHeight
                           : PaymentInstructionsListViewController::rowHeight);
        return size;
    }
};

QString mediumDate(const std::optional<QDateTime> &date)
{
    return date ? mediumDateFormatter().string(*date) : QString();
}

/// The amount as its currency writes it, without the code, which has a column of its own.
QString amountText(const platform::Decimal &amount, const QString &currency)
{
    // The code is removed exactly as `currency` spells it, and trimming then drops the space that
    // stood beside it.
    QString text = currencyCodeAmountText(amount, currency);
    if (!currency.isEmpty())
        text.remove(currency);
    return text.trimmed();
}

// One currency in upper case, or an empty text for groups that name none, with the sum of its
// groups.
struct CurrencyTotal {
    QString currency;
    platform::Decimal amount;
};

/// The totals of an order's groups, one per currency, in the order the groups first name them.
QList<CurrencyTotal> currencyTotals(const PaymentInstruction &order)
{
    // Groups of 10 EUR, 5 eur and 7 CHF give EUR 15 and CHF 7: codes are compared in upper case,
    // and a group without a total adds zero. All groups of the order count, also those a search
    // has hidden.
    QList<CurrencyTotal> totals;
    for (const PaymentsGroup *group : order.childs()) {
        const QString currency = group->currency().value_or(QString()).toUpper();
        const platform::Decimal amount = group->totalAmount().value_or(platform::Decimal(0));
        auto found = std::find_if(totals.begin(), totals.end(), [&currency](const auto &total) {
            return total.currency == currency;
        });
        if (found == totals.end())
            totals.append({currency, amount});
        else
            found->amount = found->amount + amount;
    }
    // Keeps the list from ever being empty, so that callers may take its first entry.
    if (totals.isEmpty())
        totals.append({QString(), platform::Decimal(0)});
    return totals;
}

// Builds the cells of one row, each with the same colour and the same three positions. The cells
// belong to nobody until they are appended to a parent item or the model.
QList<QStandardItem *> row(const QStringList &texts, const QColor &color, int instruction,
                           int group, int payment)
{
    QList<QStandardItem *> items;
    for (const QString &text : texts) {
        auto *item = new QStandardItem(text);
        item->setEditable(false);
        item->setBackground(color);
        item->setData(instruction, instructionRole);
        item->setData(group, groupRole);
        item->setData(payment, paymentRole);
        items.append(item);
    }
    return items;
}

} // namespace

// The outline gets its model before anything is connected, and the closing `fill` on the still
// empty array only sets up the headers. No delegate is known yet, so nothing is reported.
PaymentInstructionsListViewController::PaymentInstructionsListViewController(QWidget *parent)
    : QWidget(parent)
    , m_builder(std::make_shared<const DefaultPredicateBuilder>(DefaultOption::caseInsensitive,
                                                                paymentSearchPredicate))
{
    auto *outline = new InstructionsOutlineView(this);
    // The view asks through this function and so needs no knowledge of the array behind the rows.
    outline->prevColor = [this](const QModelIndex &index) -> std::optional<QColor> {
        if (const std::optional<Node> found = node(index))
            return found->prevColor;
        return std::nullopt;
    };
    m_outlineView = outline;
    m_model = new QStandardItemModel(this);
    m_outlineView->setModel(m_model);
    // The view does not take ownership of its item delegate, so the delegate is made its child.
    m_outlineView->setItemDelegate(new RowHeightDelegate(m_outlineView));
    // The selection model comes into being with `setModel`, so this connection has to follow it.
    // The delegate gets the whole selection each time, not just the change.
    connect(m_outlineView->selectionModel(), &QItemSelectionModel::selectionChanged, this, [this] {
        if (m_delegate)
            m_delegate->didSelect(selectedNodes());
    });
    // Rows are 19 or 29 pixels high; with uniform heights the view would measure one row and use
    // it for all.
    m_outlineView->setUniformRowHeights(false);
    m_outlineView->setSelectionMode(QAbstractItemView::ExtendedSelection);
    m_outlineView->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_outlineView->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Makes the outline emit `customContextMenuRequested`, from which the window builds its menu.
    m_outlineView->setContextMenuPolicy(Qt::CustomContextMenu);
    // The spare width goes to the name column, see `fitNameColumn`, not to the last one.
    m_outlineView->header()->setStretchLastSection(false);
    m_outlineView->viewport()->installEventFilter(this);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_outlineView);
    fill();
}

PaymentInstructionsListViewController::~PaymentInstructionsListViewController()
{
    m_delegate = nullptr;
}

void PaymentInstructionsListViewController::setManagedObjectContext(
    platform::ObjectContext *context)
{
    // The old results controller goes before the context changes, so it can no longer trigger a
    // reload.
    if (m_fetchedController) {
        disconnect(m_fetchedController, nullptr, this, nullptr);
        delete m_fetchedController;
        m_fetchedController = nullptr;
    }
    m_context = context;
    if (context) {
        platform::FetchRequest request;
        request.entityName = PaymentInstruction::entityName.toString();
        request.sortDescriptors = {{u"creationDate"_s, false}, {u"name"_s, true}};
        m_fetchedController = new platform::FetchedResultsController(context, request, this);
        // A failed fetch shows no order.
        (void)m_fetchedController->performFetch();
        // Any later change in the fetched content rebuilds the whole outline, with the search
        // filter parsed last still in force.
        connect(m_fetchedController, &platform::FetchedResultsController::didChangeContent, this,
                [this] { reload(false); });
    }
    // Runs for a null context too and then empties the outline.
    reload(false);
}

// Without `updatingFilter` the rows are rebuilt before the call returns, with the filter parsed
// last, and `reloaded` is not emitted. A search still being parsed is not cancelled by this and is
// applied when it finishes.
void PaymentInstructionsListViewController::reload(bool updatingFilter)
{
    if (!updatingFilter) {
        rebuild();
        return;
    }
    // Parsing a long query must not hold up typing; only the newest search is shown.
    const quint64 generation = ++m_searchGeneration;
    auto *watcher = new QFutureWatcher<std::optional<platform::Predicate>>(this);
    connect(watcher, &QFutureWatcherBase::finished, this, [this, watcher, generation] {
        watcher->deleteLater();
        // If "a" starts search 1 and "ab" starts search 2 before the first is done, result 1 finds
        // the counter at 2 and is dropped. Its watcher has already been scheduled for deletion.
        if (generation != m_searchGeneration)
            return;
        m_filterPredicate = watcher->result();
        rebuild();
        Q_EMIT reloaded();
    });
    // Set after the connection, so that `finished` cannot be missed. The worker holds its own
    // copies of the text and of the shared builder and touches no member of this view.
    watcher->setFuture(QtConcurrent::run(
        [builder = m_builder, text = m_searchString] { return builder->predicate(text); }));
}

// Applies the account filter to orders and the search filter to payments; an unset filter lets
// everything through. Pointers in the array belong to the context, not to this view.
void PaymentInstructionsListViewController::rebuild()
{
    m_filteredArray.clear();
    QList<PaymentInstruction *> orders;
    if (m_fetchedController && m_context)
        for (platform::ManagedObject *object : m_fetchedController->fetchedObjects())
            if (auto *order = dynamic_cast<PaymentInstruction *>(object);
                order && (!m_predicate || m_predicate->evaluate(order)))
                orders.append(order);
    // Colours alternate over the orders before the search removes any. Of orders 0, 1 and 2 in
    // base, alternate, base, a search that drops order 1 leaves two in base, and the alternate
    // band above order 2 still divides them.
    const QColor colors[] = {palette().color(QPalette::Base),
                             palette().color(QPalette::AlternateBase)};
    for (qsizetype i = 0; i < orders.size(); ++i) {
        Instruction instruction;
        instruction.instruction = orders.at(i);
        instruction.color = colors[i % 2];
        // The colours stay where they are without a search, so neighbours may share one.
        if (i > 0)
            instruction.prevColor = colors[(i - 1) % 2];
        for (PaymentsGroup *group : orders.at(i)->childs()) {
            Instruction::Group kept{group, {}, instruction.color};
            for (Payment *payment : group->payments())
                if (!m_filterPredicate || m_filterPredicate->evaluate(payment))
                    kept.payments.append({payment, instruction.color});
            // Holds without a search as well: a group with no payments gets no row, and neither
            // does an order with no such group.
            if (!kept.payments.isEmpty())
                instruction.groups.append(kept);
        }
        if (!instruction.groups.isEmpty())
            m_filteredArray.append(instruction);
    }
    fill();
}

// Writes `m_filteredArray` into the model from scratch. Row `i`, group `g` and payment `p` are
// stored as positions, which stay valid only until the next `rebuild`.
void PaymentInstructionsListViewController::fill()
{
    // Clearing also removes the headers and columns, so labels and resize modes have to be set
    // again each time.
    m_model->clear();
    m_model->setHorizontalHeaderLabels(
        {LocalizedStrings::lookup(u"payments.headers.address_name"_s),
         LocalizedStrings::lookup(u"payments.headers.execution_date"_s),
         LocalizedStrings::lookup(u"payments.headers.amount"_s),
         LocalizedStrings::lookup(u"payments.headers.currency"_s)});
    for (int i = 0; i < m_filteredArray.size(); ++i) {
        const Instruction &instruction = m_filteredArray.at(i);
        const PaymentInstruction &order = *instruction.instruction;
        const QString fileName = QFileInfo(order.path().value_or(QString())).fileName();
        // An order may pay in several currencies: each has its own total, none is added to
        // another.
        const QList<CurrencyTotal> totals = currencyTotals(order);
        // With one currency the amount and its code fill two columns. With EUR 15 and CHF 7 both
        // totals go into the amount column with their codes, and the currency column stays empty.
        const bool oneCurrency = totals.size() == 1;
        QStringList totalTexts;
        for (const CurrencyTotal &total : totals)
            totalTexts.append(currencyCodeAmountText(total.amount, total.currency));
        // The file name stands in only for an absent name; a name that is present but empty is
        // shown as it is.
        QList<QStandardItem *> orderRow =
            row({order.name().value_or(fileName), mediumDate(order.creationDate()),
                 oneCurrency ? amountText(totals.first().amount, totals.first().currency)
                             : totalTexts.join(u", "_s),
                 oneCurrency ? totals.first().currency.toUpper() : QString()},
                instruction.color, i, -1, -1);
        orderRow.constFirst()->setToolTip(order.path().value_or(QString()));
        for (int g = 0; g < instruction.groups.size(); ++g) {
            const Instruction::Group &group = instruction.groups.at(g);
            const PaymentsGroup &stored = *group.group;
            const QString groupCurrency = stored.currency().value_or(QString());
            // The count covers the payments the search kept, while the amount is the stored total
            // of the group.
            QList<QStandardItem *> groupRow =
                row({LocalizedStrings::format(group.payments.size() == 1 ? u"payments.one"_s
                                                                         : u"payments"_s,
                                              {FormatArgument{qint64(group.payments.size())},
                                               FormatArgument{mediumDate(stored.executionDate())}}),
                     mediumDate(stored.executionDate()),
                     amountText(stored.totalAmount().value_or(platform::Decimal(0)), groupCurrency),
                     groupCurrency.toUpper()},
                    instruction.color, i, g, -1);
            for (int p = 0; p < group.payments.size(); ++p) {
                const Payment &payment = *group.payments.at(p).payment;
                const Address *creditor = payment.displayCreditorAddress();
                const QString creditorName =
                    creditor ? creditor->name().value_or(QString()) : QString();
                const QString currency = payment.currency().value_or(QString());
                // The title replaces the creditor's name when there is no creditor address or its
                // name is empty.
                QList<QStandardItem *> paymentRow = row(
                    {creditorName.isEmpty() ? payment.title().value_or(QString()) : creditorName,
                     mediumDate(payment.executionDate()),
                     amountText(payment.amount().value_or(platform::Decimal()), currency),
                     currency.toUpper()},
                    instruction.color, i, g, p);
                paymentRow.constFirst()->setToolTip(payment.title().value_or(QString()));
                // Child rows hang on the first cell, the column in which the tree shows its
                // branches.
                groupRow.constFirst()->appendRow(paymentRow);
            }
            orderRow.constFirst()->appendRow(groupRow);
        }
        // The finished subtree enters the model in one step, and the model takes ownership of its
        // items.
        m_model->appendRow(orderRow);
    }
    m_outlineView->expandAll();
    QHeaderView *header = m_outlineView->header();
    for (int column = 1; column < header->count(); ++column)
        header->setSectionResizeMode(column, QHeaderView::ResizeToContents);
    fitNameColumn();
    // Resetting the model clears the selection without a `selectionChanged`, so the delegate is
    // told here; otherwise it could go on using nodes of rows that are gone.
    if (m_delegate)
        m_delegate->didSelect({});
}

bool PaymentInstructionsListViewController::eventFilter(QObject *watched, QEvent *event)
{
    // The outline's own area, which its scroll bars and frame make smaller than this view.
    if (watched == m_outlineView->viewport() && event->type() == QEvent::Resize)
        fitNameColumn();
    return QWidget::eventFilter(watched, event);
}

// Runs after each fill and each resize of the viewport. The cast is needed because `QTreeView`
// makes `sizeHintForColumn` protected, while its base class has it public.
void PaymentInstructionsListViewController::fitNameColumn()
{
    QHeaderView *header = m_outlineView->header();
    if (header->count() == 0)
        return;
    int others = 0;
    for (int column = 1; column < header->count(); ++column)
        others += header->sectionSize(column);
    // An order's totals in several currencies make a wide column, and the name column, given
    // only what is left, once opened at a few pixels.
    const int names =
        std::max(static_cast<const QAbstractItemView *>(m_outlineView)->sizeHintForColumn(0),
                 header->sectionSizeHint(0));
    // With characters 7 pixels wide the cap is 280. In a viewport of 700, other columns of 380
    // leave 320 and the column stretches; other columns of 450 leave 250, so it is fixed at 280
    // and the columns exceed the view by 30.
    const int needed = std::min(names, fontMetrics().averageCharWidth() * 40);
    if (m_outlineView->viewport()->width() - others >= needed) {
        header->setSectionResizeMode(0, QHeaderView::Stretch);
        return;
    }
    // The mode changes first, because a stretched section ignores `resizeSection`.
    header->setSectionResizeMode(0, QHeaderView::Interactive);
    header->resizeSection(0, needed);
}

// Turns a cell of any column into the objects of its row, using the positions `fill` stored there.
std::optional<Node> PaymentInstructionsListViewController::node(const QModelIndex &index) const
{
    if (!index.isValid())
        return std::nullopt;
    const QModelIndex first = index.siblingAtColumn(0);
    const int i = first.data(instructionRole).toInt();
    const int g = first.data(groupRole).toInt();
    const int p = first.data(paymentRole).toInt();
    if (i < 0 || i >= m_filteredArray.size())
        return std::nullopt;
    const Instruction &instruction = m_filteredArray.at(i);
    Node found{Node::Kind::instruction, instruction.instruction, nullptr, nullptr,
               instruction.color,       instruction.prevColor};
    if (g < 0)
        return found;
    // Only order rows have a band, so the lower levels carry no previous colour.
    found.prevColor.reset();
    found.kind = Node::Kind::group;
    // `value` gives an empty entry for a position out of range, so the pointer is then null
    // instead of the access failing.
    found.group = instruction.groups.value(g).group;
    if (p < 0)
        return found;
    found.kind = Node::Kind::payment;
    found.payment = instruction.groups.value(g).payments.value(p).payment;
    return found;
}

QList<Node> PaymentInstructionsListViewController::selectedNodes() const
{
    QModelIndexList rows = m_outlineView->selectionModel()->selectedRows();
    // The selection model returns rows in no set order, and row numbers start again under each
    // parent, so the position on screen decides.
    std::sort(rows.begin(), rows.end(), [this](const QModelIndex &a, const QModelIndex &b) {
        return m_outlineView->visualRect(a).top() < m_outlineView->visualRect(b).top();
    });
    QList<Node> nodes;
    for (const QModelIndex &index : std::as_const(rows))
        if (const std::optional<Node> found = node(index))
            nodes.append(*found);
    return nodes;
}

} // namespace tarnwick
