/*
 * Decides from the raw bytes alone whether a binary property list may go on to the parser, and
 * gives the code of the first problem found, or nothing. The steps run in a fixed order, since
 * each relies on bounds the one before has proved: the size, the trailer, each object in the
 * offset table, then the tree below the top object. The records filled on the way keep only an
 * object's kind and where its references lie, and the walk reads those references from the bytes
 * again. Faults of form give notAPropertyList, while limits give tooLarge or tooDeep and a loop
 * gives cycle.
 */
#include "binarypropertylist.h"

#include <algorithm>
#include <cstdint>
#include <limits>
#include <vector>

namespace tarnwick::platform::detail {

namespace {

using Code = KeyedArchive::Code;

constexpr std::uint64_t trailerSize = 32;
constexpr std::uint64_t headerSize = 8;

enum class Kind : std::uint8_t { Scalar, String, Array, Dictionary };

// The defaults describe a leaf: a scalar or string keeps a childCount of 0, so the walk counts it
// as one node and reads no references from it.
struct Object {
    std::uint32_t references = 0; // where the references start in the file
    std::uint32_t childCount = 0; // a dictionary lists its keys, then its values
    Kind kind = Kind::Scalar;
};

// Takes at most 8 bytes, as more would shift the first ones out of the value; the bytes 01 2C give
// 300. The caller must have checked that they lie inside the file.
std::uint64_t readBigEndian(const unsigned char *bytes, std::uint64_t size)
{
    std::uint64_t value = 0;
    for (std::uint64_t i = 0; i < size; ++i)
        value = (value << 8) | bytes[i];
    return value;
}

class Checker {
public:
    // Keeps a pointer into the caller's bytes without copying them, so they must outlive the
    // checker.
    explicit Checker(QByteArrayView data)
        : m_bytes(reinterpret_cast<const unsigned char *>(data.data()))
        , m_size(static_cast<std::uint64_t>(data.size()))
    {}

    std::optional<Code> run()
    {
        if (m_size > static_cast<std::uint64_t>(KeyedArchive::maxBytes))
            return Code::tooLarge;
        // The smallest file has, besides header and trailer, one byte of object and one byte of
        // offset table, 42 bytes in all. The size test must come first, as the comparison reads 8
        // bytes and readTrailer counts back 32 from the end.
        if (m_size < headerSize + trailerSize + 2 ||
            QByteArrayView(m_bytes, 8) != QByteArrayView("bplist00"))
            return Code::notAPropertyList;
        if (!readTrailer())
            return Code::notAPropertyList;
        // Every object of an archive is reachable, and each reached one is a node of the tree.
        if (m_count > KeyedArchive::maxNodes)
            return Code::tooLarge;
        if (!readObjects())
            return Code::notAPropertyList;
        return walk();
    }

private:
    bool readTrailer()
    {
        const unsigned char *trailer = m_bytes + m_size - trailerSize;
        m_offsetSize = trailer[6];
        m_referenceSize = trailer[7];
        m_count = readBigEndian(trailer + 8, 8);
        m_top = readBigEndian(trailer + 16, 8);
        m_tableOffset = readBigEndian(trailer + 24, 8);
        const auto validSize = [](std::uint64_t size) {
            return size == 1 || size == 2 || size == 4 || size == 8;
        };
        // The order of the conditions matters: the offset size is known not to be 0 before it
        // divides, and the table to start before the trailer before the subtraction. Dividing the
        // room, instead of multiplying the count, cannot overflow: 100 bytes of table with 2-byte
        // offsets allow at most 50 objects.
        const std::uint64_t tableEnd = m_size - trailerSize;
        return validSize(m_offsetSize) && validSize(m_referenceSize) && m_count > 0 &&
               m_top < m_count && m_tableOffset >= headerSize + 1 && m_tableOffset <= tableEnd &&
               m_count <= (tableEnd - m_tableOffset) / m_offsetSize;
    }

    std::uint64_t child(const Object &object, std::uint64_t index) const
    {
        return readBigEndian(m_bytes + object.references + index * m_referenceSize,
                             m_referenceSize);
    }

    bool readObjects()
    {
        m_objects.resize(m_count);
        for (std::uint64_t i = 0; i < m_count; ++i) {
            const std::uint64_t offset =
                readBigEndian(m_bytes + m_tableOffset + i * m_offsetSize, m_offsetSize);
            // Objects must lie between the header and the offset table, so the table's start
            // serves as the end of the data in the checks that follow.
            if (offset < headerSize || offset >= m_tableOffset || !readObject(i, offset))
                return false;
        }
        // A dictionary key must be a string: the library reads nothing else as a key.
        for (const Object &object : m_objects) {
            if (object.kind != Kind::Dictionary)
                continue;
            // Keys are the first half of the children. This needs a second pass, because a key may
            // stand later in the table than its dictionary and its kind is known only once all
            // objects are read.
            for (std::uint64_t k = 0; k < object.childCount / 2; ++k) {
                if (m_objects[child(object, k)].kind != Kind::String)
                    return false;
            }
        }
        return true;
    }

    // The count of a marker: its low four bits, or an integer object that follows.
    std::optional<std::uint64_t> readCount(unsigned char info, std::uint64_t &position)
    {
        // Counts up to 14 stand in the marker itself. For 15 an integer follows: 11 01 2C has a
        // size of 2 bytes and the count 300, and moves the position on by 3, to where the contents
        // start.
        if (info != 0xF)
            return info;
        if (position >= m_tableOffset)
            return std::nullopt;
        const unsigned char marker = m_bytes[position];
        const std::uint64_t size = std::uint64_t(1) << (marker & 0xF);
        if ((marker >> 4) != 0x1 || size > 8 || m_tableOffset - position - 1 < size)
            return std::nullopt;
        const std::uint64_t count = readBigEndian(m_bytes + position + 1, size);
        position += 1 + size;
        return count;
    }

    bool fits(std::uint64_t position, std::uint64_t length) const
    {
        // Written as a subtraction because position + length could wrap round for a huge length
        // and seem to fit.
        return position <= m_tableOffset && length <= m_tableOffset - position;
    }

    bool readObject(std::uint64_t index, std::uint64_t offset)
    {
        const unsigned char marker = m_bytes[offset];
        const unsigned char type = marker >> 4;
        const unsigned char info = marker & 0xF;
        std::uint64_t position = offset + 1;
        Object &object = m_objects[index];
        // Each case accepts only the low bits its type allows and checks that the contents end
        // before the offset table. The integer widths, for instance, are powers of two from 1 to
        // 16 bytes.
        switch (type) {
        case 0x0:
            return info == 0x8 || info == 0x9;
        case 0x1:
            return info <= 4 && fits(position, std::uint64_t(1) << info);
        case 0x2:
            return (info == 2 || info == 3) && fits(position, std::uint64_t(1) << info);
        case 0x3:
            return info == 3 && fits(position, 8);
        case 0x8:
            return info < 8 && fits(position, info + 1u);
        case 0x4:
        case 0x5:
        case 0x6: {
            const auto count = readCount(info, position);
            if (!count)
                return false;
            // UTF-16 text takes two bytes a unit, and a count of 2^63 would double to 0 and pass
            // the check below.
            if (type == 0x6 && *count > std::numeric_limits<std::uint64_t>::max() / 2)
                return false;
            object.kind = type == 0x4 ? Kind::Scalar : Kind::String;
            return fits(position, type == 0x6 ? *count * 2 : *count);
        }
        case 0xA:
        case 0xD: {
            const auto count = readCount(info, position);
            const std::uint64_t perEntry = type == 0xD ? 2 : 1;
            // A dictionary needs two references per entry, so 3 entries with 2-byte references
            // take 12 bytes. The bound also keeps the multiplication below from overflowing.
            if (!count || *count > (m_tableOffset - position) / m_referenceSize / perEntry)
                return false;
            object.kind = type == 0xA ? Kind::Array : Kind::Dictionary;
            // Must be set before the loop, as child reads from there. The narrowing keeps the
            // values only while maxBytes stays within 32 bits.
            object.references = static_cast<std::uint32_t>(position);
            object.childCount = static_cast<std::uint32_t>(*count * perEntry);
            for (std::uint64_t i = 0; i < object.childCount; ++i) {
                if (child(object, i) >= m_count)
                    return false;
            }
            return true;
        }
        default:
            return false;
        }
    }

    // Depth first from the top object: refuses a container on its own path, paths longer than
    // the depth cap, and counts the nodes of the expanded tree, saturating past the cap.
    std::optional<Code> walk()
    {
        enum class State : std::uint8_t { New, Open, Done };
        struct Frame {
            std::uint64_t object;
            std::uint64_t next;
        };
        // An object is opened only while New, so a shared part is expanded once and the work grows
        // with the number of references, not with the size of the expanded tree.
        std::vector<State> states(m_count, State::New);
        std::vector<std::uint32_t> nodes(m_count, 0);
        std::vector<std::uint8_t> heights(m_count, 0);
        std::vector<Frame> stack{{m_top, 0}};
        states[m_top] = State::Open;
        const std::uint64_t cap = KeyedArchive::maxNodes;
        while (!stack.empty()) {
            Frame &frame = stack.back();
            const Object &object = m_objects[frame.object];
            if (frame.next < object.childCount) {
                const std::uint64_t next = child(object, frame.next++);
                if (states[next] == State::Open)
                    return Code::cycle;
                if (states[next] == State::New) {
                    if (stack.size() >= static_cast<std::size_t>(KeyedArchive::maxDepth))
                        return Code::tooDeep;
                    states[next] = State::Open;
                    // May move the frames in memory, so the frame reference must not be used after
                    // it; its index was already advanced above.
                    stack.push_back({next, 0});
                }
                continue;
            }
            // Reached once all children are Done, so their totals are final. A shared child counts
            // once per reference: an array that refers twice to a part of 3 nodes totals 1 + 3 + 3
            // = 7.
            std::uint64_t total = 1;
            int height = 0;
            for (std::uint64_t i = 0; i < object.childCount; ++i) {
                const std::uint64_t next = child(object, i);
                total = std::min(cap + 1, total + nodes[next]);
                height = std::max(height, int(heights[next]));
            }
            if (total > cap)
                return Code::tooLarge;
            // The stack test alone misses a part finished on a short path and met again on a
            // longer one, since it is not pushed again; adding up heights catches that. Heights
            // are stored in 8 bits, so maxDepth must not exceed 255.
            if (height + 1 > KeyedArchive::maxDepth)
                return Code::tooDeep;
            nodes[frame.object] = static_cast<std::uint32_t>(total);
            heights[frame.object] = static_cast<std::uint8_t>(height + 1);
            states[frame.object] = State::Done;
            stack.pop_back();
        }
        return std::nullopt;
    }

    const unsigned char *m_bytes;
    std::uint64_t m_size;
    std::uint64_t m_offsetSize = 0;
    std::uint64_t m_referenceSize = 0;
    std::uint64_t m_count = 0;
    std::uint64_t m_top = 0;
    std::uint64_t m_tableOffset = 0;
    std::vector<Object> m_objects;
};

} // namespace

std::optional<KeyedArchive::Code> checkBinaryPropertyList(QByteArrayView data)
{
    return Checker(data).run();
}

} // namespace tarnwick::platform::detail
