#include "streamreader.h"

#include <QFile>
#include <QtEndian>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <utility>

namespace tarnwick {

using platform::Expected;
using platform::Unexpected;

namespace {

/// Bytes that windows-1252 leaves undefined; the converters map them to C1 controls, which
/// would let a file in another encoding pass for this one.
constexpr unsigned char windows1252Undefined[] = {0x81, 0x8D, 0x8F, 0x90, 0x9D};

/// UTF-16 holds no unpaired surrogate; QString would take one without complaint.
bool hasPairedSurrogates(QStringView text)
{
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i].isLowSurrogate())
            return false;
        if (text[i].isHighSurrogate()) {
            if (i + 1 == text.size() || !text[i + 1].isLowSurrogate())
                return false;
            ++i;
        }
    }
    return true;
}

} // namespace

Expected<StreamReader, StreamReader::Error> StreamReader::open(const QString &path,
                                                               QStringView delimiter,
                                                               Encoding encoding,
                                                               qsizetype chunkSize)
{
    auto file = std::make_unique<QFile>(path);
    if (!file->open(QIODevice::ReadOnly | QIODevice::Unbuffered))
        return Unexpected(Error::FileUnreadable);
    return open(std::move(file), delimiter, encoding, chunkSize);
}

Expected<StreamReader, StreamReader::Error> StreamReader::open(std::unique_ptr<QIODevice> device,
                                                               QStringView delimiter,
                                                               Encoding encoding,
                                                               qsizetype chunkSize)
{
    Q_ASSERT(chunkSize > 0);
    if (!device || !device->isReadable())
        return Unexpected(Error::FileUnreadable);
    StreamReader reader;
    reader.m_encoding = encoding;
    reader.m_chunkSize = std::max<qsizetype>(chunkSize, 1);
    reader.m_fileHandle = std::move(device);
    if (!reader.readByteOrderMark())
        return Unexpected(Error::FileUnreadable);
    if (const auto error = reader.setUpEncoding(delimiter))
        return Unexpected(*error);
    reader.m_buffer.reserve(reader.m_buffer.size() + reader.m_chunkSize);
    return reader;
}

StreamReader::StreamReader(StreamReader &&other) noexcept = default;
StreamReader &StreamReader::operator=(StreamReader &&other) noexcept = default;
StreamReader::~StreamReader() = default;

bool StreamReader::readByteOrderMark()
{
    // The mark decides the byte order of UTF-16, which the delimiter needs before any search;
    // it is not part of the first line.
    if (m_encoding != Encoding::UTF8 && m_encoding != Encoding::UTF16)
        return true;
    static constexpr char utf8Mark[] = "\xEF\xBB\xBF";
    const qsizetype markSize = m_encoding == Encoding::UTF8 ? 3 : 2;
    m_buffer.resize(markSize);
    qsizetype filled = 0;
    while (filled < markSize) {
        const qint64 got = m_fileHandle->read(m_buffer.data() + filled, markSize - filled);
        if (got < 0)
            return false;
        if (got == 0)
            break;
        filled += got;
    }
    m_buffer.resize(filled);
    const QByteArrayView start(m_buffer);
    if (m_encoding == Encoding::UTF8) {
        if (start == QByteArrayView(utf8Mark, 3))
            m_bufferStart = 3;
    } else if (start == "\xFE\xFF") {
        m_bigEndian = true;
        m_bufferStart = 2;
    } else if (start == "\xFF\xFE") {
        m_bufferStart = 2;
    }
    m_searchFrom = m_bufferStart;
    return true;
}

std::optional<StreamReader::Error> StreamReader::setUpEncoding(QStringView delimiter)
{
    // An empty delimiter would cut nothing but empty lines, forever.
    if (delimiter.isEmpty() || !hasPairedSurrogates(delimiter))
        return Error::DelimiterNotEncodable;
    switch (m_encoding) {
    case Encoding::UTF8:
        m_decoder =
            QStringDecoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless |
                                                     QStringDecoder::Flag::ConvertInitialBom);
        m_delimData = delimiter.toUtf8();
        return std::nullopt;
    case Encoding::UTF16:
        m_delimData.resize(delimiter.size() * 2);
        if (m_bigEndian)
            qToBigEndian<char16_t>(delimiter.utf16(), delimiter.size(), m_delimData.data());
        else
            qToLittleEndian<char16_t>(delimiter.utf16(), delimiter.size(), m_delimData.data());
        return std::nullopt;
    case Encoding::Windows1252:
    case Encoding::MacOSRoman:
        return setUpSingleByteEncoding(delimiter);
    }
    return Error::DelimiterNotEncodable;
}

bool StreamReader::isASCII(QByteArrayView bytes)
{
    const char *data = bytes.data();
    const qsizetype size = bytes.size();
    std::uint64_t seen = 0;
    qsizetype index = 0;
    for (; index + 8 <= size; index += 8) {
        std::uint64_t word;
        std::memcpy(&word, data + index, sizeof word);
        seen |= word;
    }
    for (; index < size; ++index)
        seen |= static_cast<unsigned char>(data[index]);
    return (seen & 0x8080808080808080ULL) == 0;
}

std::optional<std::array<char16_t, 256>> StreamReader::singleByteCharacters(Encoding encoding)
{
    if (encoding != Encoding::Windows1252 && encoding != Encoding::MacOSRoman)
        return std::nullopt;
    const bool windows = encoding == Encoding::Windows1252;
    QStringDecoder decoder(windows ? "windows-1252" : "macintosh", QStringDecoder::Flag::Stateless);
    if (!decoder.isValid())
        return std::nullopt;
    QByteArray everyByte(256, Qt::Uninitialized);
    for (int byte = 0; byte < 256; ++byte)
        everyByte[byte] = static_cast<char>(byte);
    const QString characters = decoder.decode(everyByte);
    if (decoder.hasError() || characters.size() != 256)
        return std::nullopt;
    std::array<char16_t, 256> table;
    std::copy_n(characters.utf16(), 256, table.begin());
    if (windows) {
        for (const unsigned char byte : windows1252Undefined)
            table[byte] = noCharacter;
    }
    return table;
}

std::optional<StreamReader::Error> StreamReader::setUpSingleByteEncoding(QStringView delimiter)
{
    const auto table = singleByteCharacters(m_encoding);
    if (!table)
        return Error::EncodingUnavailable;
    m_singleByteTable = *table;

    m_asciiIsItself = true;
    for (char16_t byte = 0; byte < 0x80; ++byte)
        m_asciiIsItself = m_asciiIsItself && m_singleByteTable[byte] == byte;

    for (const QChar character : delimiter) {
        const auto found =
            std::find(m_singleByteTable.begin(), m_singleByteTable.end(), character.unicode());
        if (character.unicode() == noCharacter || found == m_singleByteTable.end())
            return Error::DelimiterNotEncodable;
        m_delimData.append(static_cast<char>(found - m_singleByteTable.begin()));
    }
    return std::nullopt;
}

std::optional<QString> StreamReader::nextLine()
{
    while (!m_atEof) {
        const qsizetype found = findDelimiter();
        if (found >= 0) {
            if (isOverlong(found - m_bufferStart))
                return stopAtOverlongLine();
            return takeLine(found - m_bufferStart, m_delimData.size());
        }
        // A line without its end yet is given up once it passes the cap, so that one endless
        // line cannot take all the memory there is.
        if (isOverlong(m_buffer.size() - m_bufferStart))
            return stopAtOverlongLine();
        if (!readChunk()) {
            m_atEof = true;
            if (m_readError)
                return std::nullopt;
            const qsizetype rest = m_buffer.size() - m_bufferStart;
            if (rest > 0)
                return takeLine(rest, 0);
        }
    }
    return std::nullopt;
}

bool StreamReader::isOverlong(qsizetype lineLength) const
{
    return m_maximumLineLength > 0 && lineLength > m_maximumLineLength;
}

std::optional<QString> StreamReader::stopAtOverlongLine()
{
    m_atEof = true;
    m_overlongLine = m_lineCount + 1;
    m_buffer = QByteArray();
    m_bufferStart = 0;
    m_searchFrom = 0;
    return std::nullopt;
}

qsizetype StreamReader::findDelimiter()
{
    const QByteArrayView bytes(m_buffer);
    // UTF-16 lines are whole units long, so a match at an odd distance from the line's start
    // straddles two characters and is no delimiter.
    const qsizetype unit = m_encoding == Encoding::UTF16 ? 2 : 1;
    qsizetype from = std::max(m_searchFrom, m_bufferStart);
    for (;;) {
        const qsizetype found = bytes.indexOf(m_delimData, from);
        if (found < 0) {
            // Only the tail that may hold the start of a delimiter is searched again.
            m_searchFrom = std::max(m_bufferStart, bytes.size() - m_delimData.size() + 1);
            return -1;
        }
        if ((found - m_bufferStart) % unit == 0)
            return found;
        from = found + 1;
    }
}

bool StreamReader::readChunk()
{
    if (m_bufferStart > 0) {
        m_buffer.remove(0, m_bufferStart);
        m_searchFrom = std::max<qsizetype>(m_searchFrom - m_bufferStart, 0);
        m_bufferStart = 0;
    }
    const qsizetype kept = m_buffer.size();
    m_buffer.resize(kept + m_chunkSize);
    const qint64 got = m_fileHandle->read(m_buffer.data() + kept, m_chunkSize);
    m_buffer.resize(kept + std::max<qint64>(got, 0));
    if (got < 0)
        m_readError = true;
    return got > 0;
}

std::optional<QString> StreamReader::takeLine(qsizetype length, qsizetype delimiterLength)
{
    const QByteArrayView bytes = QByteArrayView(m_buffer).sliced(m_bufferStart, length);
    m_bufferStart += length + delimiterLength;
    m_searchFrom = m_bufferStart;
    ++m_lineCount;
    auto line = decode(bytes);
    if (!line && !m_decodingError)
        m_decodingError = m_lineCount;
    return line;
}

std::optional<QString> StreamReader::decode(QByteArrayView bytes)
{
    switch (m_encoding) {
    case Encoding::UTF8: {
        QString text = m_decoder.decode(bytes);
        if (m_decoder.hasError()) {
            m_decoder.resetState();
            return std::nullopt;
        }
        return text;
    }
    case Encoding::UTF16:
        return decodeUTF16(bytes);
    case Encoding::Windows1252:
    case Encoding::MacOSRoman:
        return decodeSingleByte(bytes);
    }
    return std::nullopt;
}

std::optional<QString> StreamReader::decodeUTF16(QByteArrayView bytes) const
{
    if (bytes.size() % 2 != 0)
        return std::nullopt;
    QString text(bytes.size() / 2, Qt::Uninitialized);
    if (m_bigEndian)
        qFromBigEndian<char16_t>(bytes.data(), text.size(), text.data());
    else
        qFromLittleEndian<char16_t>(bytes.data(), text.size(), text.data());
    if (!hasPairedSurrogates(text))
        return std::nullopt;
    return text;
}

std::optional<QString> StreamReader::decodeSingleByte(QByteArrayView bytes) const
{
    // Master-data files are mostly ASCII, which both single-byte encodings keep as it is: such a
    // line is widened by Qt's vectorised Latin-1 path instead of one table look-up per byte.
    if (m_asciiIsItself && isASCII(bytes))
        return QString::fromLatin1(bytes);
    QString text(bytes.size(), Qt::Uninitialized);
    char16_t *out = reinterpret_cast<char16_t *>(text.data());
    for (const char byte : bytes) {
        const char16_t character = m_singleByteTable[static_cast<unsigned char>(byte)];
        if (character == noCharacter)
            return std::nullopt;
        *out++ = character;
    }
    return text;
}

StreamReader::Iterator StreamReader::begin()
{
    return Iterator(this);
}

StreamReader::Iterator StreamReader::end()
{
    return Iterator();
}

StreamReader::Iterator::Iterator(StreamReader *reader)
    : m_reader(reader)
    , m_line(reader->nextLine())
{}

StreamReader::Iterator &StreamReader::Iterator::operator++()
{
    m_line = m_reader->nextLine();
    return *this;
}

} // namespace tarnwick
