#pragma once

#include <platform/expected.h>

#include <QByteArray>
#include <QString>
#include <QStringDecoder>
#include <QStringView>

#include <array>
#include <cstddef>
#include <iterator>
#include <memory>
#include <optional>

class QIODevice;

namespace tarnwick {

/// Reads a text file line by line in chunks, so that memory holds one chunk and the longest
/// line, never the whole file. Lines are cut at a delimiter and decoded strictly in one encoding.
class StreamReader {
public:
    enum class Encoding {
        UTF8,
        /// Byte order from the byte-order mark at the start of the file; little-endian without.
        UTF16,
        Windows1252,
        MacOSRoman,
    };
    enum class Error { FileUnreadable, DelimiterNotEncodable, EncodingUnavailable };

    class Iterator;

    static constexpr qsizetype defaultChunkSize = 4096;
    /// What a byte of a single-byte encoding that stands for no character maps to.
    static constexpr char16_t noCharacter = 0xFFFF;

    /// For the single-byte encodings (Windows-1252, Mac OS Roman): the character of every byte,
    /// `noCharacter` where none, exactly as the reader decodes them; none for another encoding or
    /// when the system has no converter for it.
    static std::optional<std::array<char16_t, 256>> singleByteCharacters(Encoding encoding);
    /// Whether every byte is below 0x80, which both single-byte encodings keep as it is.
    static bool isASCII(QByteArrayView bytes);

    /// Opens the file; fails when it cannot be read or the delimiter has no exact form (or no
    /// form at all) in the encoding.
    static platform::Expected<StreamReader, Error> open(const QString &path, QStringView delimiter,
                                                        Encoding encoding,
                                                        qsizetype chunkSize = defaultChunkSize);
    /// The same over an open device, which the reader takes over.
    static platform::Expected<StreamReader, Error> open(std::unique_ptr<QIODevice> device,
                                                        QStringView delimiter, Encoding encoding,
                                                        qsizetype chunkSize = defaultChunkSize);

    StreamReader(StreamReader &&other) noexcept;
    StreamReader &operator=(StreamReader &&other) noexcept;
    ~StreamReader();

    /// The next line without its delimiter; none at the end of the file, and none for a line
    /// that is not valid text in the encoding (a further call gives the line after it).
    std::optional<QString> nextLine();

    /// The number, counted from 1, of the first line that could not be decoded. Reading stops
    /// at such a line as at the end of the file; this tells the two apart.
    std::optional<qint64> decodingError() const { return m_decodingError; }

    /// Whether reading stopped because the file could not be read further. The bytes after the
    /// last whole line are then dropped: a cut line must not pass for the last one.
    bool readError() const { return m_readError; }

    /// Caps a line at \a bytes (its delimiter not counted); 0, the default, leaves lines
    /// uncapped. Reading stops at a longer line as at the end of the file, before more than
    /// the cap and one chunk of it is held in memory.
    void setMaximumLineLength(qsizetype bytes) { m_maximumLineLength = bytes; }
    qsizetype maximumLineLength() const { return m_maximumLineLength; }
    /// The number, counted from 1, of the line longer than the cap at which reading stopped.
    std::optional<qint64> overlongLine() const { return m_overlongLine; }

    /// Lines until the first none, as `nextLine()` gives them.
    Iterator begin();
    static Iterator end();

private:
    StreamReader() = default;

    bool readByteOrderMark();
    std::optional<Error> setUpEncoding(QStringView delimiter);
    std::optional<Error> setUpSingleByteEncoding(QStringView delimiter);
    qsizetype findDelimiter();
    bool isOverlong(qsizetype lineLength) const;
    std::optional<QString> stopAtOverlongLine();
    bool readChunk();
    std::optional<QString> takeLine(qsizetype length, qsizetype delimiterLength);
    std::optional<QString> decode(QByteArrayView bytes);
    std::optional<QString> decodeUTF16(QByteArrayView bytes) const;
    std::optional<QString> decodeSingleByte(QByteArrayView bytes) const;

    Encoding m_encoding = Encoding::UTF8;
    qsizetype m_chunkSize = defaultChunkSize;
    std::unique_ptr<QIODevice> m_fileHandle;
    QByteArray m_delimData;
    /// Bytes read and not yet returned start at m_bufferStart; the front is dropped only
    /// when the next chunk comes, so that cutting a line costs no copy of the rest.
    QByteArray m_buffer;
    qsizetype m_bufferStart = 0;
    /// Where the search for the delimiter goes on: bytes before it were searched already.
    qsizetype m_searchFrom = 0;
    bool m_atEof = false;
    bool m_readError = false;
    bool m_bigEndian = false;
    qint64 m_lineCount = 0;
    std::optional<qint64> m_decodingError;
    qsizetype m_maximumLineLength = 0;
    std::optional<qint64> m_overlongLine;
    QStringDecoder m_decoder;
    /// For the single-byte encodings: the character of every byte, U+FFFF where none.
    std::array<char16_t, 256> m_singleByteTable{};
    /// Whether the table maps every byte below 0x80 to the same code point.
    bool m_asciiIsItself = false;
};

class StreamReader::Iterator {
public:
    using iterator_category = std::input_iterator_tag;
    using value_type = QString;
    using difference_type = std::ptrdiff_t;
    using pointer = const QString *;
    using reference = const QString &;

    Iterator() = default;

    reference operator*() const { return *m_line; }
    pointer operator->() const { return &*m_line; }
    Iterator &operator++();
    void operator++(int) { ++*this; }
    friend bool operator==(const Iterator &left, const Iterator &right)
    {
        return left.m_line.has_value() == right.m_line.has_value();
    }

private:
    friend class StreamReader;
    explicit Iterator(StreamReader *reader);

    StreamReader *m_reader = nullptr;
    std::optional<QString> m_line;
};

} // namespace tarnwick
