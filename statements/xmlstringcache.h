#pragma once

#include <QString>
#include <QStringView>

#include <array>
#include <cstdint>
#include <cstring>

namespace tarnwick {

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
            std::memcmp(slot.constData(), text.utf16(), size_t(size) * sizeof(char16_t)) != 0) {
            slot = text.toString();
        }
        return slot;
    }

private:
    static constexpr int slotBits = 8;

    static size_t slotOf(QStringView text)
    {
        constexpr std::uint64_t factor = 0x9E3779B97F4A7C15u;
        const char16_t *chars = text.utf16();
        const qsizetype size = text.size();
        std::uint64_t hash = std::uint64_t(size);
        qsizetype index = 0;
        for (; index + 4 <= size; index += 4) {
            std::uint64_t word;
            std::memcpy(&word, chars + index, sizeof word);
            hash = (hash ^ word) * factor;
            hash ^= hash >> 32;
        }
        for (; index < size; ++index)
            hash = (hash ^ chars[index]) * factor;
        return size_t((hash * factor) >> (64 - slotBits));
    }

    std::array<QString, size_t(1) << slotBits> m_slots;
};

} // namespace tarnwick
