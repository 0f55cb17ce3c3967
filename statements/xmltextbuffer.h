#pragma once

#include <QStringDecoder>
#include <QStringView>
#include <QtGlobal>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace tarnwick {

/// Collects character data as UTF-16, widened straight from the parser's UTF-8.
///
/// Nearly all text of a statement is ASCII, which is widened sixteen bytes at a time; the rest
/// goes through Qt's decoder. The buffer keeps its room when cleared, so a read allocates for
/// its longest text only.
class XMLTextBuffer final {
public:
    XMLTextBuffer() = default;
    XMLTextBuffer(const XMLTextBuffer &) = delete;
    XMLTextBuffer &operator=(const XMLTextBuffer &) = delete;

    bool isEmpty() const { return m_size == 0; }
    qsizetype size() const { return m_size; }
    const char16_t *data() const { return m_data.get(); }
    QStringView view() const { return QStringView(m_data.get(), m_size); }
    void clear() { m_size = 0; }
    /// Drops what was appended after the buffer held `size` code units.
    void truncate(qsizetype size) { m_size = std::min(m_size, size); }

    void append(QStringView text)
    {
        reserveMore(text.size());
        std::memcpy(m_data.get() + m_size, text.utf16(), size_t(text.size()) * sizeof(char16_t));
        m_size += text.size();
    }

    /// Appends whole UTF-8 characters.
    void appendUTF8(const char *text, qsizetype length)
    {
        // UTF-8 never takes fewer bytes than the UTF-16 code units it decodes to.
        reserveMore(length);
        char16_t *out = m_data.get() + m_size;
        const qsizetype ascii = widenASCII(text, length, out);
        if (ascii < length) [[unlikely]] {
            appendDecoded(text + ascii, length - ascii, out + ascii);
            return;
        }
        m_size += length;
    }

    /// Appends a null-terminated UTF-8 string. Short ASCII ones, as element names nearly always
    /// are, are widened as their end is searched.
    void appendUTF8String(const char *text)
    {
        constexpr qsizetype shortLength = 64;
        reserveMore(shortLength);
        char16_t *out = m_data.get() + m_size;
        for (qsizetype index = 0; index < shortLength; ++index) {
            const auto byte = static_cast<unsigned char>(text[index]);
            if (byte == 0) {
                m_size += index;
                return;
            }
            if (byte >= 0x80)
                break;
            out[index] = char16_t(byte);
        }
        appendUTF8(text, qsizetype(std::strlen(text)));
    }

    /// Whether UTF-8 text is XML white space only. Inline everywhere: the parser asks it for
    /// most character data.
    Q_ALWAYS_INLINE static bool isWhitespace(const char *text, qsizetype length)
    {
        if (length == 0)
            return true;
        // Text that is not white space nearly always shows it at its first character.
        if (!isXMLSpace(text[0]))
            return false;
        // Nearly all white space of a statement is a line break alone or a run of indentation
        // spaces, which is checked a word at a time.
        if (length >= 2 && isSpaceRun(text, length))
            return true;
        for (qsizetype index = 1; index < length; ++index) {
            if (!isXMLSpace(text[index]))
                return false;
        }
        return true;
    }

    /// Widens the ASCII bytes at the start of `text` into `out`; gives how many there were.
    Q_ALWAYS_INLINE static qsizetype widenASCII(const char *text, qsizetype length, char16_t *out)
    {
        qsizetype index = 0;
#if defined(__SSE2__)
        const __m128i zero = _mm_setzero_si128();
        // Most texts are ASCII and shorter than sixteen bytes: two words read at both ends, which
        // may overlap, widen all of it at once; the overlap is written twice, alike.
        if (length >= 8 && length <= 16) {
            const __m128i first = _mm_loadl_epi64(reinterpret_cast<const __m128i *>(text));
            const __m128i last =
                _mm_loadl_epi64(reinterpret_cast<const __m128i *>(text + length - 8));
            if (_mm_movemask_epi8(_mm_or_si128(first, last)) == 0) {
                _mm_storeu_si128(reinterpret_cast<__m128i *>(out), _mm_unpacklo_epi8(first, zero));
                _mm_storeu_si128(reinterpret_cast<__m128i *>(out + length - 8),
                                 _mm_unpacklo_epi8(last, zero));
                return length;
            }
        } else if (length >= 4 && length < 8) {
            const __m128i first = _mm_cvtsi32_si128(int(word<std::uint32_t>(text)));
            const __m128i last = _mm_cvtsi32_si128(int(word<std::uint32_t>(text + length - 4)));
            if (_mm_movemask_epi8(_mm_or_si128(first, last)) == 0) {
                _mm_storel_epi64(reinterpret_cast<__m128i *>(out), _mm_unpacklo_epi8(first, zero));
                _mm_storel_epi64(reinterpret_cast<__m128i *>(out + length - 4),
                                 _mm_unpacklo_epi8(last, zero));
                return length;
            }
        }
        for (; index + 16 <= length; index += 16) {
            const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i *>(text + index));
            if (_mm_movemask_epi8(bytes) != 0)
                break;
            _mm_storeu_si128(reinterpret_cast<__m128i *>(out + index),
                             _mm_unpacklo_epi8(bytes, zero));
            _mm_storeu_si128(reinterpret_cast<__m128i *>(out + index + 8),
                             _mm_unpackhi_epi8(bytes, zero));
        }
        // Most names and values are shorter than sixteen bytes: eight, then four at once.
        if (index + 8 <= length) {
            const __m128i bytes = _mm_loadl_epi64(reinterpret_cast<const __m128i *>(text + index));
            if (_mm_movemask_epi8(bytes) == 0) {
                _mm_storeu_si128(reinterpret_cast<__m128i *>(out + index),
                                 _mm_unpacklo_epi8(bytes, zero));
                index += 8;
            }
        }
        if (index + 4 <= length) {
            std::uint32_t word;
            std::memcpy(&word, text + index, sizeof word);
            if ((word & 0x80808080u) == 0) {
                const __m128i bytes = _mm_cvtsi32_si128(int(word));
                _mm_storel_epi64(reinterpret_cast<__m128i *>(out + index),
                                 _mm_unpacklo_epi8(bytes, zero));
                index += 4;
            }
        }
#endif
        for (; index < length; ++index) {
            const auto byte = static_cast<unsigned char>(text[index]);
            if (byte >= 0x80)
                break;
            out[index] = char16_t(byte);
        }
        return index;
    }

private:
    static bool isXMLSpace(char c)
    {
        constexpr std::uint64_t one = 1;
        constexpr std::uint64_t spaces =
            (one << ' ') | (one << '\n') | (one << '\t') | (one << '\r');
        const auto byte = static_cast<unsigned char>(c);
        return byte <= ' ' && ((spaces >> byte) & 1) != 0;
    }

    /// Whether `text`, at least two bytes long, is spaces only. Words read at both ends, which
    /// may overlap, cover up to 32 bytes at once: indentation is rarely longer.
    static bool isSpaceRun(const char *text, qsizetype length)
    {
        if (length < 4) {
            return word<std::uint16_t>(text) == 0x2020u &&
                   word<std::uint16_t>(text + length - 2) == 0x2020u;
        }
        if (length < 8) {
            return word<std::uint32_t>(text) == 0x20202020u &&
                   word<std::uint32_t>(text + length - 4) == 0x20202020u;
        }
        constexpr std::uint64_t spaces = 0x2020202020202020u;
        if (length <= 16)
            return ((word<std::uint64_t>(text) ^ spaces) |
                    (word<std::uint64_t>(text + length - 8) ^ spaces)) == 0;
        qsizetype index = 0;
        for (; index + 32 < length; index += 16) {
            if (((word<std::uint64_t>(text + index) ^ spaces) |
                 (word<std::uint64_t>(text + index + 8) ^ spaces)) != 0) {
                return false;
            }
        }
        // From 17 to 32 bytes are left: two words at each end.
        const char *end = text + length;
        return ((word<std::uint64_t>(text + index) ^ spaces) |
                (word<std::uint64_t>(text + index + 8) ^ spaces) |
                (word<std::uint64_t>(end - 16) ^ spaces) |
                (word<std::uint64_t>(end - 8) ^ spaces)) == 0;
    }

    template<typename Word>
    static Word word(const char *bytes)
    {
        Word value;
        std::memcpy(&value, bytes, sizeof value);
        return value;
    }

    /// Decodes what follows the ASCII part of a text to `out`, the end of that part; out of
    /// line, so that widening ASCII saves no registers.
    [[gnu::noinline]] void appendDecoded(const char *text, qsizetype length, char16_t *out)
    {
        QChar *end =
            m_decoder.appendToBuffer(reinterpret_cast<QChar *>(out), QByteArrayView(text, length));
        m_size = reinterpret_cast<char16_t *>(end) - m_data.get();
    }

    void reserveMore(qsizetype more)
    {
        if (m_size + more > m_capacity) [[unlikely]]
            grow(more);
    }

    [[gnu::noinline]] void grow(qsizetype more)
    {
        const qsizetype capacity = std::max<qsizetype>({m_size + more, m_capacity * 2, 256});
        auto grown = std::make_unique_for_overwrite<char16_t[]>(size_t(capacity));
        if (m_size > 0)
            std::memcpy(grown.get(), m_data.get(), size_t(m_size) * sizeof(char16_t));
        m_data = std::move(grown);
        m_capacity = capacity;
    }

    std::unique_ptr<char16_t[]> m_data;
    qsizetype m_size = 0;
    qsizetype m_capacity = 0;
    QStringDecoder m_decoder{QStringDecoder::Utf8, QStringDecoder::Flag::ConvertInitialBom |
                                                       QStringDecoder::Flag::Stateless};
};

} // namespace tarnwick
