/*
 * Builds sorted payment rows and their totals over repeated calls to step(), each doing one
 * limited piece and returning going while work remains. The phase moves from reading through two
 * sorts to adding, and the objects gathered so far stay in members between calls. A row order that
 * changes during the second sort restarts that sort alone, while a changed context ends the whole
 * load as stale.
 */
#include "paymentslistload.h"

#include "paymentstablemodel.h"

#include <model/basepayment.h>
#include <platform/store/objectcontext.h>

namespace tarnwick {

namespace {

// Each piece is a few milliseconds' work on an idle machine.
constexpr int rowsPerPiece = 1000;
constexpr std::size_t sortWorkPerPiece = 40000;
constexpr qsizetype paymentsAddedPerPiece = 20000;

} // namespace

PaymentsListLoad::PaymentsListLoad(platform::ObjectContext &context, platform::FetchRequest request,
                                   RowOrder rowOrder)
    : m_context(context)
    , m_request(std::move(request))
    , m_rowOrder(std::move(rowOrder))
    , m_changeCount(context.changeCount())
{}

PaymentsListLoad::~PaymentsListLoad() = default;

PaymentsListLoad::State PaymentsListLoad::step()
{
    // Checked before every piece, because the lists keep raw object pointers while control is back
    // with the caller.
    if (m_context.changeCount() != m_changeCount || m_context.hasChanges())
        return State::stale;
    switch (m_phase) {
    case Phase::reading: {
        auto read = m_context.fetchStored(m_request, m_lastKey, rowsPerPiece);
        if (!read)
            return State::failed;
        m_fetched.append(read->objects);
        m_lastKey = read->lastKey;
        if (read->atEnd) {
            // Read in the order of their keys, which is the order in which they were made.
            for (platform::ManagedObject *object : std::as_const(m_fetched))
                if (dynamic_cast<Payment *>(object))
                    m_made.append(object);
            m_sorter = std::make_unique<platform::ObjectSorter>(m_request.sortDescriptors);
            m_sorting = std::make_unique<platform::SortInSteps>(*m_sorter, m_fetched);
            m_phase = Phase::sortingFetch;
        }
        return State::going;
    }
    case Phase::sortingFetch:
        if (!m_sorting->step(sortWorkPerPiece))
            return State::going;
        m_fetched = m_sorting->take();
        PaymentsTableModel::sortByCreation(m_made);
        sortRows();
        return State::going;
    case Phase::sortingRows:
        if (!m_sorting->step(sortWorkPerPiece))
            return State::going;
        // A layout applied meanwhile orders the rows otherwise.
        if (m_rowOrder() != m_sortedBy) {
            sortRows();
            return State::going;
        }
        m_rows = m_sorting->take();
        // Kept until now because a changed row order starts the sort again from this list.
        m_made.clear();
        m_sorting.reset();
        m_sorter.reset();
        m_phase = Phase::adding;
        return State::going;
    case Phase::adding: {
        // With 45000 rows the calls stop at 20000, 40000 and 45000, and the third returns done;
        // with no rows the first call does. The cast below holds because only objects that passed
        // the dynamic_cast to Payment reach m_rows.
        const qsizetype end = std::min(m_rows.size(), m_added + paymentsAddedPerPiece);
        for (; m_added < end; ++m_added)
            m_totals.add(*static_cast<const Payment *>(m_rows.at(m_added)));
        if (m_added < m_rows.size())
            return State::going;
        m_phase = Phase::done;
        return State::done;
    }
    case Phase::done:
        return State::done;
    }
    return State::done;
}

void PaymentsListLoad::sortRows()
{
    m_sortedBy = m_rowOrder();
    // The running sort was built on the old sorter, so it goes before that sorter is replaced.
    m_sorting.reset();
    m_sorter = std::make_unique<platform::ObjectSorter>(m_sortedBy);
    m_sorting = std::make_unique<platform::SortInSteps>(*m_sorter, m_made);
    m_phase = Phase::sortingRows;
}

} // namespace tarnwick
