/*
 * Packs the attribute columns of one SQLite row into a single arena block and turns them back into
 * variants one at a time, on demand. Reading gathers null bits, cells and pointers to the
 * variable-length bytes first, because the block's size is known only after the last column; then
 * it allocates once and copies. The gathered pointers lead into SQLite's own memory, so the copy
 * has to end before the statement steps or resets. The finished row no longer needs the statement,
 * but it lives only as long as its arena.
 */
#include "storedrow.h"

#include "sqliteconnection.h"
#include "storevalue.h"

#include "../calendarday.h"
#include "../decimal.h"

#include <QDateTime>
#include <QVarLengthArray>

#include <array>
#include <cstring>
#include <new>
#include <type_traits>

namespace tarnwick::platform {

// A decimal is kept as its bytes, and read back by copying them.
static_assert(std::is_trivially_copyable_v<Decimal>);

namespace {

constexpr std::size_t alignment = alignof(std::max_align_t);

// Rounds up to a multiple of `alignment`, which the mask needs to be a power of two. With an
// alignment of 16, 20 becomes 32, while 32 and 0 stay as they are.
std::size_t aligned(std::size_t bytes)
{
    return (bytes + alignment - 1) & ~(alignment - 1);
}

/// A stored decimal's text parsed as `sqlite::Statement::columnValue` parses it.
std::optional<Decimal> decimalOf(QByteArrayView utf8)
{
    // Read from a buffer on the stack: a number's text is short and ASCII.
    constexpr qsizetype shortText = 64;
    bool ascii = true;
    for (const char c : utf8)
        ascii = ascii && static_cast<unsigned char>(c) < 0x80;
    // Only ASCII may take this path, since it makes one UTF-16 unit of each byte; a longer, empty
    // or non-ASCII text goes through a QString below.
    if (!utf8.isEmpty() && utf8.size() <= shortText && ascii) {
        std::array<char16_t, shortText> units;
        for (qsizetype i = 0; i < utf8.size(); ++i)
            units[std::size_t(i)] = static_cast<unsigned char>(utf8[i]);
        const auto decimal = Decimal::fromString(QStringView(units.data(), utf8.size()));
        return decimal ? std::optional<Decimal>(*decimal) : std::nullopt;
    }
    const auto decimal = Decimal::fromString(sqlite::textFromUtf8(utf8.data(), int(utf8.size())));
    return decimal ? std::optional<Decimal>(*decimal) : std::nullopt;
}

} // namespace

void *RowArena::allocate(std::size_t bytes)
{
    bytes = aligned(bytes);
    // The limit is 16384 bytes: a request of exactly that size still shares a block. It also
    // bounds the tail given up when a new block is started below.
    if (bytes > blockBytes / 4) {
        // A large row gets a block of its own, kept behind the one being filled.
        auto block = std::make_unique<std::byte[]>(bytes);
        void *room = block.get();
        // `m_next` and `m_left` stay untouched, so small rows go on filling the last block.
        // Growing the vector moves only the owning pointers, never the bytes of rows already
        // handed out.
        m_blocks.insert(m_blocks.empty() ? m_blocks.end() : std::prev(m_blocks.end()),
                        std::move(block));
        return room;
    }
    // The rest of the old block is abandoned. Both the block size and each request are multiples
    // of the alignment, so `m_next` stays aligned.
    if (bytes > m_left) {
        m_blocks.push_back(std::make_unique<std::byte[]>(blockBytes));
        m_next = m_blocks.back().get();
        m_left = blockBytes;
    }
    void *room = m_next;
    m_next += bytes;
    m_left -= bytes;
    return room;
}

const StoredRow *StoredRow::read(const sqlite::Statement &row, const EntityDescription &entity,
                                 const std::vector<int> &columnOfIndex, RowArena &arena)
{
    const auto count = std::uint32_t(entity.attributeCount());
    const std::size_t words = wordsFor(count);
    // What each attribute's cell points at, to be copied once the block's size is known.
    struct Piece {
        const char *data = nullptr;
        std::size_t size = 0;
        bool aligned = false;
    };
    QVarLengthArray<std::uint64_t, 64> cells(count, 0);
    QVarLengthArray<Piece, 64> pieces(count);
    QVarLengthArray<std::uint64_t, 2> nulls(qsizetype(words), 0);
    // Reserved in full, on the stack for any usual entity: the pieces point into it.
    QVarLengthArray<Decimal, 64> decimals;
    decimals.reserve(count);
    std::size_t bytes = 0;
    for (const PropertyDescription *property : entity.properties()) {
        if (!property->isAttribute())
            continue;
        // `place` numbers the cell and null bit, `index` finds the column. `place` has to be below
        // `count`, as the arrays here are indexed unchecked.
        const auto place = std::size_t(property->place);
        const int column = columnOfIndex[std::size_t(property->index)];
        if (row.isNull(column)) {
            // Place 70, for example, is bit 6 of word 1.
            nulls[qsizetype(place / 64)] |= std::uint64_t(1) << (place % 64);
            continue;
        }
        switch (property->type) {
        case AttributeType::String:
        case AttributeType::Variant: {
            const QByteArrayView text = row.columnUtf8(column);
            pieces[qsizetype(place)] = {text.data(), std::size_t(text.size())};
            bytes += std::size_t(text.size());
            break;
        }
        case AttributeType::Binary: {
            const QByteArrayView blob = row.columnBlob(column);
            pieces[qsizetype(place)] = {blob.data(), std::size_t(blob.size())};
            bytes += std::size_t(blob.size());
            break;
        }
        case AttributeType::Decimal:
            if (const std::optional<Decimal> decimal = decimalOf(row.columnUtf8(column))) {
                decimals.append(*decimal);
                pieces[qsizetype(place)] = {reinterpret_cast<const char *>(&decimals.back()),
                                            sizeof(Decimal), true};
                bytes = aligned(bytes) + sizeof(Decimal);
            } else {
                // A text that does not parse as a decimal reads as null, not as an error.
                nulls[qsizetype(place / 64)] |= std::uint64_t(1) << (place % 64);
            }
            break;
        case AttributeType::Double: {
            const double number = row.columnDouble(column);
            // The bit pattern is kept, not a converted number; `value` copies it back the same
            // way.
            std::memcpy(&cells[qsizetype(place)], &number, sizeof number);
            break;
        }
        case AttributeType::Day:
            // Converted here, so that `value` can treat days and dates alike, as milliseconds
            // since the epoch.
            cells[qsizetype(place)] = std::uint64_t(momentOfStoredDay(row.columnInt(column)));
            break;
        case AttributeType::Date:
        case AttributeType::Int16:
        case AttributeType::Int32:
        case AttributeType::Int64:
        case AttributeType::Boolean:
            cells[qsizetype(place)] = std::uint64_t(row.columnInt(column));
            break;
        }
    }
    // Three attributes need one null word, so the head is 8 + (1 + 3) * 8 = 40 bytes. As it is
    // never 0, an offset of 0 can mean that a cell has no bytes.
    const std::size_t head = sizeof(StoredRow) + (words + count) * sizeof(std::uint64_t);
    // Decimals are placed aligned, which may take up to one alignment's worth more.
    const std::size_t size = aligned(head) + bytes + (decimals.isEmpty() ? 0 : alignment);
    auto *block = static_cast<char *>(arena.allocate(size));
    auto *stored = new (block) StoredRow();
    // Needed before any read: `cells()` finds its start from this count.
    stored->m_count = count;
    std::size_t offset = head;
    for (std::uint32_t place = 0; place < count; ++place) {
        const Piece &piece = pieces[qsizetype(place)];
        // Numbers and nulls have no piece, and their cells must stay as the first pass left them.
        if (!piece.data)
            continue;
        if (piece.aligned)
            offset = aligned(offset);
        std::memcpy(block + offset, piece.data, piece.size);
        // Offset in the upper half, size in the lower. After a head of 40, a text of 5 bytes gets
        // offset 40 and size 5; a decimal following it moves from 45 to 48 when the alignment is
        // 16.
        cells[place] = (std::uint64_t(offset) << 32) | std::uint64_t(piece.size);
        offset += piece.size;
    }
    // Copied last, since the loop above completes the cells. Null words come first, then cells, as
    // `nullWords()` and `cells()` expect.
    std::memcpy(block + sizeof(StoredRow), nulls.constData(), words * sizeof(std::uint64_t));
    std::memcpy(block + sizeof(StoredRow) + words * sizeof(std::uint64_t), cells.constData(),
                count * sizeof(std::uint64_t));
    return stored;
}

QVariant StoredRow::value(const PropertyDescription &attribute, StoredTexts *texts) const
{
    const auto place = std::size_t(attribute.place);
    if (place >= m_count || (nullWords()[place / 64] >> (place % 64)) & 1)
        return {};
    const std::uint64_t cell = cells()[place];
    // Meaningful only for texts, blobs and decimals; in a number's cell these bits are part of the
    // value.
    const auto size = int(std::uint32_t(cell));
    switch (attribute.type) {
    case AttributeType::String:
        // `texts` remembers this address and compares the bytes there on later calls, so the arena
        // must stay alive as long as `texts` is used.
        return texts ? texts->text(bytesAt(cell), size) : sqlite::textFromUtf8(bytesAt(cell), size);
    case AttributeType::Variant:
        return storevalue::decodeVariant(sqlite::textFromUtf8(bytesAt(cell), size));
    case AttributeType::Binary:
        // SQLite gives no bytes at all for an empty blob, which makes a null byte array.
        return QByteArray(bytesAt(cell), size);
    case AttributeType::Decimal: {
        Decimal decimal;
        // The cell always points at bytes here, because a decimal that failed to parse had its
        // null bit set.
        std::memcpy(static_cast<void *>(&decimal), bytesAt(cell), sizeof decimal);
        return QVariant::fromValue(decimal);
    }
    case AttributeType::Double: {
        double number = 0;
        std::memcpy(&number, &cell, sizeof number);
        return QVariant(number);
    }
    case AttributeType::Date:
    case AttributeType::Day:
        return QDateTime::fromMSecsSinceEpoch(qint64(cell), Qt::UTC);
    case AttributeType::Int16:
    case AttributeType::Int32:
    case AttributeType::Int64:
        // All three widths come back as a 64-bit variant; a negative number survives the trip
        // through the unsigned cell.
        return QVariant(qint64(cell));
    case AttributeType::Boolean:
        return QVariant(qint64(cell) != 0);
    }
    return {};
}

} // namespace tarnwick::platform
