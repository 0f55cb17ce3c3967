#pragma once

#include "xmlvaluebudget.h"

#include <QList>

#include <algorithm>
#include <cstddef>
#include <memory>
#include <utility>
#include <vector>

namespace tarnwick {

namespace detail {

/// Memory taken straight from the system in whole pages and given back to it when freed.
///
/// A block freed to the allocator may stay in the process (glibc keeps what it freed in the heap
/// below its mmap threshold, a threshold it raises as large blocks are freed), so memory that
/// was freed while more was being taken can still count against the process. These pages go
/// back at once.
class XMLPageBlock final {
public:
    XMLPageBlock() = default;
    /// At least `bytes`, rounded up to whole pages; fails as `new` fails when there is no memory.
    explicit XMLPageBlock(std::size_t bytes);
    XMLPageBlock(XMLPageBlock &&other) noexcept
        : m_data(std::exchange(other.m_data, nullptr))
        , m_bytes(std::exchange(other.m_bytes, 0))
    {}
    XMLPageBlock &operator=(XMLPageBlock &&other) noexcept
    {
        std::swap(m_data, other.m_data);
        std::swap(m_bytes, other.m_bytes);
        return *this;
    }
    XMLPageBlock(const XMLPageBlock &) = delete;
    XMLPageBlock &operator=(const XMLPageBlock &) = delete;
    ~XMLPageBlock() { release(); }

    void *data() const { return m_data; }
    std::size_t bytes() const { return m_bytes; }
    /// Gives the pages back now.
    void release();

    /// `bytes` rounded up to whole pages.
    static std::size_t pageRounded(std::size_t bytes);

private:
    void *m_data = nullptr;
    std::size_t m_bytes = 0;
};

} // namespace detail

/// The values of a repeated element while they are read, in document order, handed over as
/// one `QList` when read.
///
/// A short list is a `QList` that grows as usual. Once that list's block would pass `chunkBytes`,
/// further values go to chunks of that size, none of which is ever copied or grown; only when
/// the values are asked for are they moved into one block of exactly their size, each chunk
/// given back to the system as soon as it is emptied. A list that grows by doubling takes its
/// old block and the doubled one at once, and leaves the old ones behind in the heap: for a
/// statement of many small entries that made the read take about twice what its entries take.
/// Gathered in chunks they take what they hold plus one chunk.
template<typename T>
class XMLChunkedList final {
public:
    /// The size of a chunk, and of the block a short list may grow to.
    static constexpr std::size_t chunkBytes = std::size_t(256) << 10;
    static constexpr qsizetype chunkCapacity =
        qsizetype(std::max<std::size_t>(1, chunkBytes / sizeof(T)));

    qsizetype size() const { return m_size; }
    bool isEmpty() const { return m_size == 0; }

    /// Makes room for one more value, charging `budget` before any memory is taken (see
    /// `growForOne`); false when that would pass the budget, and then nothing was taken.
    template<typename Grow>
    bool makeRoomForOne(XMLValueBudget *budget, bool settled, Grow growList)
    {
        if (m_chunks.empty()) {
            const qsizetype capacity = m_list.capacity();
            if (m_size < capacity)
                return true;
            // The list would grow to about twice its block at most.
            if (qint64(2 * capacity + 1) * qint64(sizeof(T)) <= qint64(chunkBytes))
                return growList(m_list);
        } else if (m_chunks.back().size < chunkCapacity) {
            return true;
        }
        const qint64 bytes = qint64(detail::XMLPageBlock::pageRounded(chunkBytes));
        if (budget) {
            if (settled)
                budget->chargeSettled(bytes);
            else
                budget->charge(bytes);
            if (budget->isExceeded())
                return false;
        }
        m_chunks.push_back(Chunk{detail::XMLPageBlock(chunkCapacity * sizeof(T)), 0});
        return true;
    }

    /// Adds a value made from `arguments`; room must have been made for it.
    template<typename... Arguments>
    void emplaceBack(Arguments &&...arguments)
    {
        if (m_chunks.empty()) {
            m_list.emplaceBack(std::forward<Arguments>(arguments)...);
        } else {
            Chunk &chunk = m_chunks.back();
            ::new (static_cast<void *>(chunk.values() + chunk.size))
                T(std::forward<Arguments>(arguments)...);
            ++chunk.size;
        }
        ++m_size;
    }

    /// The capacity of the short list, before chunks are taken.
    qsizetype listCapacity() const { return m_list.capacity(); }
    /// The short list, to charge its growth; all values once they were asked for.
    const QList<T> &shortList() const { return m_list; }

    /// All values in one block of their size. The chunks are emptied into it and given back.
    const QList<T> &list()
    {
        if (m_chunks.empty())
            return m_list;
        QList<T> all;
        all.reserve(m_size);
        all.append(std::move(m_list));
        m_list = QList<T>();
        for (Chunk &chunk : m_chunks) {
            T *values = chunk.values();
            for (qsizetype index = 0; index < chunk.size; ++index)
                all.emplaceBack(std::move(values[index]));
            std::destroy_n(values, chunk.size);
            chunk.size = 0;
            chunk.block.release();
        }
        m_chunks.clear();
        m_list = std::move(all);
        return m_list;
    }

    /// All values in one block, moved out; the list is empty after.
    QList<T> take()
    {
        list();
        QList<T> all = std::move(m_list);
        m_list = QList<T>();
        m_size = 0;
        return all;
    }

    void clear()
    {
        for (Chunk &chunk : m_chunks)
            std::destroy_n(chunk.values(), chunk.size);
        m_chunks.clear();
        m_list = QList<T>();
        m_size = 0;
    }

    XMLChunkedList() = default;
    XMLChunkedList(const XMLChunkedList &) = delete;
    XMLChunkedList &operator=(const XMLChunkedList &) = delete;
    ~XMLChunkedList() { clear(); }

private:
    struct Chunk {
        detail::XMLPageBlock block;
        qsizetype size = 0;

        T *values() const { return static_cast<T *>(block.data()); }
    };

    QList<T> m_list;
    std::vector<Chunk> m_chunks;
    qsizetype m_size = 0;
};

} // namespace tarnwick
