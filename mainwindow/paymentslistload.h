#pragma once

#include "paymentstotals.h"

#include <platform/store/fetchrequest.h>

#include <QList>

#include <functional>
#include <memory>
#include <optional>

namespace tarnwick {

namespace platform {
class ManagedObject;
class ObjectContext;
} // namespace platform

/// A document's first list, read in pieces of bounded work so that the event loop runs between
/// them and the window over the list (the "Opening…" window and its Cancel) answers: the
/// stored rows a batch at a time, then the live fetch's order, the list's order and the totals.
/// Only a context without unsaved changes is read so; any change of it while the pieces run
/// makes the reading stale.
class PaymentsListLoad {
public:
    enum class State { going, done, failed, stale };

    using RowOrder = std::function<QList<platform::SortDescriptor>()>;

    /// \a request as the list's live fetch makes it; \a rowOrder tells the order of the rows
    /// (`PaymentsTableModel::rowOrder`), which a layout may set while the rows are read.
    PaymentsListLoad(platform::ObjectContext &context, platform::FetchRequest request,
                     RowOrder rowOrder);
    ~PaymentsListLoad();
    PaymentsListLoad(const PaymentsListLoad &) = delete;
    PaymentsListLoad &operator=(const PaymentsListLoad &) = delete;

    /// Goes one piece further.
    State step();

    /// Once done: the fetched objects in the fetch's order, the listed ones in the rows' order
    /// and what the totals bar says of them.
    QList<platform::ManagedObject *> takeFetched() { return std::move(m_fetched); }
    QList<platform::ManagedObject *> takeRows() { return std::move(m_rows); }
    const PaymentsTotals &totals() const { return m_totals; }

private:
    enum class Phase { reading, sortingFetch, sortingRows, adding, done };

    void sortRows();

    platform::ObjectContext &m_context;
    platform::FetchRequest m_request;
    RowOrder m_rowOrder;
    /// The order the rows are being sorted by.
    QList<platform::SortDescriptor> m_sortedBy;
    /// The listed objects in the order in which they were made.
    QList<platform::ManagedObject *> m_made;
    quint64 m_changeCount;
    Phase m_phase = Phase::reading;
    /// The key of the last stored row read; none before the first piece.
    std::optional<qint64> m_lastKey;
    QList<platform::ManagedObject *> m_fetched;
    QList<platform::ManagedObject *> m_rows;
    std::unique_ptr<platform::ObjectSorter> m_sorter;
    std::unique_ptr<platform::SortInSteps> m_sorting;
    qsizetype m_added = 0;
    PaymentsTotals m_totals;
};

} // namespace tarnwick
