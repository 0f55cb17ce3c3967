#pragma once

#include <QString>
#include <QStringView>

#include <array>
#include <cstdint>
#include <cstring>

namespace tarnwick {

namespace detail {

/// Whether `size` UTF-16 characters at both places are the same, compared four at a time: names
/// and the short texts the cache keeps are mostly longer than the shortest ones.
inline bool sameUTF16Characters(const char16_t *left, const char16_t *right, qsizetype size)
{
    qsizetype index = 0;
    for (; index + 4 <= size; index += 4) {
        std::uint64_t leftWord;
        std::uint64_t rightWord;
        std::memcpy(&leftWord, left + index, sizeof leftWord);
        std::memcpy(&rightWord, right + index, sizeof rightWord);
        if (leftWord != rightWord)
            return false;
    }
    for (; index < size; ++index) {
        if (left[index] != right[index])
            return false;
    }
    return true;
}

} // namespace detail

/// Makes the strings that readers keep of element texts.
///
/// A statement repeats most of its short texts entry after entry: codes, currencies, countries,
/// its own account and bank. A text equal to the last one of its hash shares that string instead
/// of allocating its own, which spares an allocation now and a release when the value is freed.
/// What the cache holds stays small: a fixed number of short strings, each replaced by the next
/// text of its hash that differs.
class XMLStringCache final {
public:
    /// Longer texts are rarely repeated and always get their own string.
    static constexpr qsizetype maximumLength = 48;

    XMLStringCache() = default;
    XMLStringCache(const XMLStringCache &) = delete;
    XMLStringCache &operator=(const XMLStringCache &) = delete;

    /// A string equal to `text`; empty texts are made as `QStringView::toString` makes them.
    QString make(QStringView text)
    {
        const qsizetype size = text.size();
        if (size == 0 || size > maximumLength)
            return text.toString();
        QString &slot = m_slots[slotOf(text)];
        if (slot.size() != size ||
            !detail::sameUTF16Characters(reinterpret_cast<const char16_t *>(slot.constData()),
                                         text.utf16(), size))
            slot = text.toString();
        return slot;
    }

private:
    static constexpr int slotBits = 8;

    /// The slot of a text from its length and its first and last four characters (which overlap
    /// in a short text): enough to tell apart the repeated texts of a statement, and cheap.
    /// Texts that differ only inside share a slot, as a running number in the middle of a
    /// reference does: they would not be repeated anyway, and so they push out one slot alone
    /// rather than many.
    static size_t slotOf(QStringView text)
    {
        constexpr std::uint64_t factor = 0x9E3779B97F4A7C15u;
        const char16_t *chars = text.utf16();
        const qsizetype size = text.size();
        std::uint64_t first;
        std::uint64_t last;
        if (size >= 4) {
            std::memcpy(&first, chars, sizeof first);
            std::memcpy(&last, chars + size - 4, sizeof last);
        } else {
            first = chars[0] | std::uint64_t(chars[size / 2]) << 16;
            last = chars[size - 1];
        }
        std::uint64_t hash = (first ^ std::uint64_t(size)) * factor;
        hash = (hash ^ (hash >> 29) ^ last) * factor;
        return size_t(hash >> (64 - slotBits));
    }

    std::array<QString, size_t(1) << slotBits> m_slots;
};

} // namespace tarnwick
