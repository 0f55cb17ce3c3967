#pragma once

#include <model/searchquery.h>
#include <platform/store/predicate.h>

#include <QList>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

class QLabel;
class QMenu;
class QTableView;
class QTimer;

namespace tarnwick {

namespace platform {
class FetchedResultsController;
class ObjectContext;
} // namespace platform

class Payment;
class PaymentsListLoad;
class PaymentsTableModel;
class TableLayout;

/// The totals bar's text: \a prefix, then the number of \a payments and their sum when they
/// share one currency, or the number of their currencies.
QString paymentsTotalsText(const QString &prefix, const QList<Payment *> &payments);

/// The payments table of the main window with its totals bar. It lists the payments of the
/// row chosen in the sidebar (`predicate`), or, while a search text is set, every payment
/// outside the trash that matches it; the list follows the document live.
class PaymentsListViewController final : public QWidget {
    Q_OBJECT

public:
    explicit PaymentsListViewController(QWidget *parent = nullptr);
    ~PaymentsListViewController() override;

    platform::ObjectContext *managedObjectContext() const { return m_context; }
    /// The document's context; the list fetches from it at once, or, while it is hidden, when
    /// its predicate is set or on the next turn of the event loop, whichever comes first (a
    /// window's sidebar sets the predicate as it shows: one fetch, not two).
    void setManagedObjectContext(platform::ObjectContext *context);

    /// The list's next fetch reads it in pieces between the turns of the event loop
    /// (`PaymentsListLoad`), so that a window over it answers meanwhile; `loaded()` tells when
    /// it is in. Later fetches read at once. Off by default.
    void setLoadsInSteps(bool steps) { m_loadsInSteps = steps; }
    /// Whether the list is being read in pieces.
    bool isLoading() const { return m_load != nullptr; }
    /// How long pieces follow each other before the events are let in; zero lets them in after
    /// every piece.
    void setLoadSlice(std::chrono::milliseconds slice) { m_loadSlice = slice; }

    const std::optional<platform::Predicate> &predicate() const { return m_predicate; }
    /// The sidebar row's payments; empties the search text and filters once.
    void setPredicate(const std::optional<platform::Predicate> &predicate);
    const QString &searchString() const { return m_searchString; }
    /// A typed query; empty shows the sidebar row's payments again.
    void setSearchString(const QString &text);
    /// The predicate in force: the query's within the payments outside the trash, else the
    /// sidebar row's.
    const std::optional<platform::Predicate> &filterPredicate() const { return m_filterPredicate; }
    /// Works out the predicate in force and refreshes the list.
    void updateFilter();

    /// Shows the columns, widths and sort of \a layout.
    void apply(TableLayout *layout);
    TableLayout *lastAppliedLayout() const { return m_lastAppliedLayout; }

    /// Called after every change of the listed payments.
    void setPaymentsChanged(std::function<void()> changed)
    {
        m_paymentsChanged = std::move(changed);
    }
    /// What opens a payment: double click, or Return on one selected row.
    void setOpenPayment(std::function<void(Payment *)> open) { m_openPayment = std::move(open); }

    QTableView *tableView() const { return m_table; }
    PaymentsTableModel *model() const { return m_model; }
    QLabel *totalsLabel() const { return m_totalsLabel; }
    QLabel *selectedLabel() const { return m_selectedLabel; }
    QList<Payment *> arrangedPayments() const;
    /// The selected payments in list order.
    QList<Payment *> selectedPayments() const;
    /// The menu of the table's header: one checkable item per identified column, in table
    /// order, that shows or hides it.
    QMenu *makeHeaderMenu();
    /// The payments at \a rows of a drag made from this list when its rows were at
    /// \a generation; none when the list has changed since.
    std::optional<QList<Payment *>> draggedPayments(const QList<int> &rows,
                                                    quint64 generation) const;
    /// Opens the payment of \a row, when there is one.
    void openRow(int row);

Q_SIGNALS:
    void selectionChanged();
    /// The list read in pieces is in, with its totals.
    void loaded();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void setUpTable();
    void makeFetch();
    void makeFetchController();
    void startLoad();
    void loadPieces();
    void fetchIfPending();
    void refetch();
    void contentChanged();
    void updateTotals();
    void contextDestroyed();
    void sortIndicatorChanged(int column, Qt::SortOrder order);
    void sectionMoved(int logical, int oldVisual, int newVisual);
    /// Shows the first sort key on the header, on its column when it has one.
    void showSortIndicator();

    QPointer<platform::ObjectContext> m_context;
    std::optional<platform::Predicate> m_predicate;
    QString m_searchString;
    std::optional<platform::Predicate> m_filterPredicate;
    DefaultPredicateBuilder m_builder;
    platform::FetchedResultsController *m_fetchController = nullptr;
    TableLayout *m_lastAppliedLayout = nullptr;
    std::function<void()> m_paymentsChanged;
    std::function<void(Payment *)> m_openPayment;
    QTableView *m_table = nullptr;
    PaymentsTableModel *m_model = nullptr;
    QLabel *m_totalsLabel = nullptr;
    QLabel *m_selectedLabel = nullptr;
    bool m_showingSort = false;
    bool m_movingBack = false;
    /// A context came while the list was hidden and it has not fetched since.
    bool m_fetchPending = false;
    bool m_loadsInSteps = false;
    std::unique_ptr<PaymentsListLoad> m_load;
    QTimer *m_loadTimer = nullptr;
    /// Pieces for a moment, then the events: the fewer turns, the sooner the list is in.
    std::chrono::milliseconds m_loadSlice{15};
};

} // namespace tarnwick
