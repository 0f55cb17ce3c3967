#include "paymentinstructionslistviewcontroller.h"

#include <model/amounttexts.h>
#include <model/basepayment.h>
#include <model/dateformatters.h>
#include <model/debitaccount.h>
#include <model/paymentinstruction.h>
#include <model/paymentsgroup.h>
#include <organise/searchquery.h>
#include <platform/store/fetchedresultscontroller.h>

#include <QFileInfo>
#include <QFutureWatcher>
#include <QHeaderView>
#include <QPainter>
#include <QStandardItemModel>
#include <QStyledItemDelegate>
#include <QTreeView>
#include <QVBoxLayout>
#include <QtConcurrent/QtConcurrentRun>

using namespace Qt::StringLiterals;

namespace tarnwick {

namespace {

using Node = PaymentInstructionsListViewController::Node;

// Where a row's node lies in `filteredArray`: the order, the group (-1 for an order row) and the
// payment (-1 for order and group rows).
constexpr int instructionRole = Qt::UserRole + 1;
constexpr int groupRole = Qt::UserRole + 2;
constexpr int paymentRole = Qt::UserRole + 3;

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
    std::function<std::optional<QColor>(const QModelIndex &)> prevColor;

protected:
    void drawRow(QPainter *painter, const QStyleOptionViewItem &option,
                 const QModelIndex &index) const override
    {
        if (!isSeparatedOrder(index) || option.rect.height() <= 21) {
            QTreeView::drawRow(painter, option, index);
            return;
        }
        const QRect strip(option.rect.x(), option.rect.y(), viewport()->width(),
                          PaymentInstructionsListViewController::bandHeight);
        if (const std::optional<QColor> band = prevColor ? prevColor(index) : std::nullopt)
            painter->fillRect(strip, *band);
        QStyleOptionViewItem content(option);
        content.rect.adjust(0, PaymentInstructionsListViewController::bandHeight, 0, 0);
        QTreeView::drawRow(painter, content, index);
        painter->fillRect(QRect(content.rect.x(), content.rect.y(), viewport()->width(), 1),
                          palette().color(QPalette::Text));
    }
};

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

PaymentInstructionsListViewController::PaymentInstructionsListViewController(QWidget *parent)
    : QWidget(parent)
    , m_builder(std::make_shared<const DefaultPredicateBuilder>(DefaultOption::caseInsensitive,
                                                                paymentSearchPredicate))
{
    auto *outline = new InstructionsOutlineView(this);
    outline->prevColor = [this](const QModelIndex &index) -> std::optional<QColor> {
        if (const std::optional<Node> found = node(index))
            return found->prevColor;
        return std::nullopt;
    };
    m_outlineView = outline;
    m_model = new QStandardItemModel(this);
    m_outlineView->setModel(m_model);
    m_outlineView->setItemDelegate(new RowHeightDelegate(m_outlineView));
    connect(m_outlineView->selectionModel(), &QItemSelectionModel::selectionChanged, this, [this] {
        if (m_delegate)
            m_delegate->didSelect(selectedNodes());
    });
    m_outlineView->setUniformRowHeights(false);
    m_outlineView->setSelectionMode(QAbstractItemView::ExtendedSelection);
    m_outlineView->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_outlineView->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_outlineView->setContextMenuPolicy(Qt::CustomContextMenu);
    m_outlineView->header()->setStretchLastSection(false);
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
        connect(m_fetchedController, &platform::FetchedResultsController::didChangeContent, this,
                [this] { reload(false); });
    }
    reload(false);
}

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
        if (generation != m_searchGeneration)
            return;
        m_filterPredicate = watcher->result();
        rebuild();
        Q_EMIT reloaded();
    });
    watcher->setFuture(QtConcurrent::run(
        [builder = m_builder, text = m_searchString] { return builder->predicate(text); }));
}

void PaymentInstructionsListViewController::rebuild()
{
    m_filteredArray.clear();
    QList<PaymentInstruction *> orders;
    if (m_fetchedController && m_context)
        for (platform::ManagedObject *object : m_fetchedController->fetchedObjects())
            if (auto *order = dynamic_cast<PaymentInstruction *>(object);
                order && (!m_predicate || m_predicate->evaluate(order)))
                orders.append(order);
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
            if (!kept.payments.isEmpty())
                instruction.groups.append(kept);
        }
        if (!instruction.groups.isEmpty())
            m_filteredArray.append(instruction);
    }
    fill();
}

void PaymentInstructionsListViewController::fill()
{
    m_model->clear();
    m_model->setHorizontalHeaderLabels({QString(), QString(), QString()});
    for (int i = 0; i < m_filteredArray.size(); ++i) {
        const Instruction &instruction = m_filteredArray.at(i);
        const PaymentInstruction &order = *instruction.instruction;
        const DebitAccount *account = order.debitAccount();
        const QString fileName = QFileInfo(order.path().value_or(QString())).fileName();
        const QString currency = account ? account->currency().value_or(QString()) : QString();
        QList<QStandardItem *> orderRow =
            row({order.name().value_or(fileName), mediumDate(order.creationDate()),
                 currencyCodeAmountText(order.sum().value_or(platform::Decimal()), currency)},
                instruction.color, i, -1, -1);
        orderRow.constFirst()->setToolTip(order.path().value_or(QString()));
        for (int g = 0; g < instruction.groups.size(); ++g) {
            const Instruction::Group &group = instruction.groups.at(g);
            QList<QStandardItem *> groupRow =
                row({mediumDate(group.group->executionDate()),
                     QString::number(group.payments.size()), group.group->displayTotalAmount()},
                    instruction.color, i, g, -1);
            for (int p = 0; p < group.payments.size(); ++p) {
                const Payment &payment = *group.payments.at(p).payment;
                groupRow.constFirst()->appendRow(
                    row({payment.title().value_or(QString()), mediumDate(payment.executionDate()),
                         currencyCodeAmountText(payment.amount().value_or(platform::Decimal()),
                                                payment.currency().value_or(QString()))},
                        instruction.color, i, g, p));
            }
            orderRow.constFirst()->appendRow(groupRow);
        }
        m_model->appendRow(orderRow);
    }
    m_outlineView->expandAll();
    m_outlineView->header()->setSectionResizeMode(0, QHeaderView::Stretch);
    if (m_delegate)
        m_delegate->didSelect({});
}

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
    found.prevColor.reset();
    found.kind = Node::Kind::group;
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
