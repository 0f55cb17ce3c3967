#pragma once

#include "storedtexts.h"
#include "storemodel.h"
#include "tarnwick_platform_export.h"

#include <QVariant>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace tarnwick::platform {

namespace sqlite {
class Statement;
} // namespace sqlite

/// Memory for stored rows, handed out from large blocks and given back only with the arena: a
/// fetch of a hundred thousand rows makes a few dozen allocations instead of one per row.
class RowArena {
public:
    RowArena() = default;
    RowArena(const RowArena &) = delete;
    RowArena &operator=(const RowArena &) = delete;

    /// Room for `bytes`, aligned for any value a row holds.
    void *allocate(std::size_t bytes);

private:
    static constexpr std::size_t blockBytes = 64 * 1024;
    std::vector<std::unique_ptr<std::byte[]>> m_blocks;
    std::byte *m_next = nullptr;
    std::size_t m_left = 0;
};

/// The attribute values of one object as its row gave them, in one block: numbers and dates as
/// numbers, decimals parsed, texts as their UTF-8 bytes. A value becomes a QVariant only when
/// it is read, so that reading many rows makes no string, variant or allocation per value.
/// The values are the ones `sqlite::Statement::columnValue` gives for the same columns.
// Exported because `ManagedObject::attributeValue`, inline, reads it in other modules.
class TARNWICK_PLATFORM_EXPORT StoredRow {
public:
    StoredRow(const StoredRow &) = delete;
    StoredRow &operator=(const StoredRow &) = delete;

    /// The attributes of `entity` from the row `row` stands on; `columnOfIndex` gives the column
    /// of each of its properties by index.
    static const StoredRow *read(const sqlite::Statement &row, const EntityDescription &entity,
                                 const std::vector<int> &columnOfIndex, RowArena &arena);

    /// The value of an attribute of the entity the row was read for; a text through `texts`
    /// when given.
    QVariant value(const PropertyDescription &attribute, StoredTexts *texts = nullptr) const;

private:
    StoredRow() = default;

    const std::uint64_t *nullWords() const
    {
        return reinterpret_cast<const std::uint64_t *>(this + 1);
    }
    const std::uint64_t *cells() const { return nullWords() + wordsFor(m_count); }
    const char *bytesAt(std::uint64_t cell) const
    {
        const auto offset = std::uint32_t(cell >> 32);
        return offset == 0 ? nullptr : reinterpret_cast<const char *>(this) + offset;
    }
    static std::size_t wordsFor(std::uint32_t count) { return (count + 63) / 64; }

    // Followed by a bit per attribute (set when null), a cell of 8 bytes per attribute (a
    // number's value, or where a text, blob or decimal lies in the block and its size) and the
    // bytes of the texts, blobs and decimals.
    std::uint32_t m_count = 0;
    std::uint32_t m_unused = 0;
};

} // namespace tarnwick::platform
