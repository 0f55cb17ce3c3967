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
        out += ascii;
        if (ascii < length) {
            QChar *end = m_decoder.appendToBuffer(reinterpret_cast<QChar *>(out),
                                                  QByteArrayView(text + ascii, length - ascii));
            out = reinterpret_cast<char16_t *>(end);
        }
        m_size = out - m_data.get();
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

    /// Whether UTF-8 text is XML white space only.
    static bool isWhitespace(const char *text, qsizetype length)
    {
        // Nearly all white space of a statement is a line break alone or a run of indentation
        // spaces, which is checked a word at a time.
        if (length >= 4 && isSpaceRun(text, length))
            return true;
        for (qsizetype index = 0; index < length; ++index) {
            const char c = text[index];
            if (c != ' ' && c != '\n' && c != '\t' && c != '\r')
                return false;
        }
        return true;
    }

    /// Widens the ASCII bytes at the start of `text` into `out`; gives how many there were.
    static qsizetype widenASCII(const char *text, qsizetype length, char16_t *out)
    {
        qsizetype index = 0;
#if defined(__SSE2__)
        const __m128i zero = _mm_setzero_si128();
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
    /// Whether `text`, at least four bytes long, is spaces only. The last word read may overlap
    /// the one before it.
    static bool isSpaceRun(const char *text, qsizetype length)
    {
        if (length < 8) {
            constexpr std::uint32_t spaces = 0x20202020u;
            std::uint32_t first;
            std::uint32_t last;
            std::memcpy(&first, text, sizeof first);
            std::memcpy(&last, text + length - 4, sizeof last);
            return first == spaces && last == spaces;
        }
        constexpr std::uint64_t spaces = 0x2020202020202020u;
        std::uint64_t word;
        for (qsizetype index = 0; index + 8 < length; index += 8) {
            std::memcpy(&word, text + index, sizeof word);
            if (word != spaces)
                return false;
        }
        std::memcpy(&word, text + length - 8, sizeof word);
        return word == spaces;
    }

    void reserveMore(qsizetype more)
    {
        if (m_size + more <= m_capacity)
            return;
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
