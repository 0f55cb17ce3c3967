#pragma once

#include <platform/store/objectcontext.h>
#include <platform/store/predicate.h>

#include <QColor>
#include <QList>
#include <QPointer>
#include <QWidget>

#include <memory>
#include <optional>

class QModelIndex;
class QStandardItemModel;
class QTreeView;

namespace tarnwick {

class Payment;
class PaymentInstruction;
class PaymentsGroup;
struct DefaultPredicateBuilder;

namespace platform {
class FetchedResultsController;
}

class PaymentInstructionsListViewControllerDelegate;

/// The payment orders of a document as an outline: each order with its groups, each group with
/// its payments. The window filters it by debit account; the search filters the payments, and
/// orders and groups without a matching payment drop out.
class PaymentInstructionsListViewController final : public QWidget {
    Q_OBJECT

public:
    /// An order row with its groups; every row of an order shares its colour, and the band
    /// above it shows the colour of the order before it.
    struct Instruction {
        struct PaymentItem {
            Payment *payment = nullptr;
            QColor color;
        };
        struct Group {
            PaymentsGroup *group = nullptr;
            QList<PaymentItem> payments;
            QColor color;
        };
        PaymentInstruction *instruction = nullptr;
        QList<Group> groups;
        QColor color;
        std::optional<QColor> prevColor;
    };
    /// What one row of the outline shows.
    struct Node {
        enum class Kind { instruction, group, payment };
        Kind kind = Kind::instruction;
        PaymentInstruction *instruction = nullptr;
        PaymentsGroup *group = nullptr;
        Payment *payment = nullptr;
        QColor color;
        std::optional<QColor> prevColor;
    };

    /// Row heights: the first order and every group and payment, and the later orders, which
    /// have a band above them.
    static constexpr int rowHeight = 19;
    static constexpr int separatedRowHeight = 29;
    static constexpr int bandHeight = 5;

    explicit PaymentInstructionsListViewController(QWidget *parent = nullptr);
    ~PaymentInstructionsListViewController() override;

    QTreeView *outlineView() const { return m_outlineView; }
    void setDelegate(PaymentInstructionsListViewControllerDelegate *delegate)
    {
        m_delegate = delegate;
    }
    /// Fetches the orders of \a context anew.
    void setManagedObjectContext(platform::ObjectContext *context);
    /// The filter of the orders ("debitAccount = %@"), or none for all.
    void setPredicate(std::optional<platform::Predicate> predicate)
    {
        m_predicate = std::move(predicate);
    }
    QString searchString() const { return m_searchString; }
    void setSearchString(const QString &text) { m_searchString = text; }

    /// Shows the orders anew; with \a updatingFilter the search text is parsed first, off the
    /// main thread, and the outline follows once it is done.
    void reload(bool updatingFilter);
    const QList<Instruction> &filteredArray() const { return m_filteredArray; }

    /// The node of a row, or none for an invalid index.
    std::optional<Node> node(const QModelIndex &index) const;
    /// The nodes of the selected rows, in row order.
    QList<Node> selectedNodes() const;

Q_SIGNALS:
    /// A reload triggered by a search is done.
    void reloaded();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void rebuild();
    void fill();
    /// Gives the name column the room the others leave, but never less than its names need
    /// (up to some forty characters): the view then scrolls sideways.
    void fitNameColumn();

    QTreeView *m_outlineView = nullptr;
    QStandardItemModel *m_model = nullptr;
    PaymentInstructionsListViewControllerDelegate *m_delegate = nullptr;
    std::optional<platform::Predicate> m_predicate;
    QString m_searchString;
    QPointer<platform::ObjectContext> m_context;
    std::shared_ptr<const DefaultPredicateBuilder> m_builder;
    std::optional<platform::Predicate> m_filterPredicate;
    platform::FetchedResultsController *m_fetchedController = nullptr;
    QList<Instruction> m_filteredArray;
    quint64 m_searchGeneration = 0;
};

/// What the order outline tells its window.
class PaymentInstructionsListViewControllerDelegate {
public:
    virtual ~PaymentInstructionsListViewControllerDelegate() = default;
    /// The nodes of the rows now selected, in row order.
    virtual void didSelect(const QList<PaymentInstructionsListViewController::Node> &items) = 0;
};

} // namespace tarnwick
