#include "bankmasterdata.h"

#include "compression.h"
#include "masterdatastore.h"
#include "setfilereading.h"

#include <platform/store/rowreplacement.h>

#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <array>
#include <cstring>
#include <iterator>

using namespace Qt::StringLiterals;

namespace tarnwick {

namespace {

/// Columns counted from 1, as the record layout gives them.
QStringView column(QStringView record, qsizetype first, qsizetype last)
{
    return record.mid(first - 1, last - first + 1);
}

std::optional<std::int32_t> number(QStringView field)
{
    // The fields are a few characters wide: their spaces go on the stack, not in a new string.
    char16_t digits[16];
    qsizetype count = 0;
    for (const QChar c : field) {
        if (c == u' ')
            continue;
        if (count == qsizetype(std::size(digits)))
            return SetFileReading::int32(SetFileReading::withoutSpaces(field));
        digits[count++] = c.unicode();
    }
    return SetFileReading::int32(QStringView(digits, count));
}

/// The bytes of `text` in UTF-8, at most. A surrogate, which Windows-1252 never gives, counts as
/// three: a pair needs four, and Qt's encoder writes no more than three for a lone one.
qsizetype utf8Length(QStringView text)
{
    qsizetype length = 0;
    for (const QChar c : text)
        length += c.unicode() < 0x80 ? 1 : c.unicode() < 0x800 ? 2 : 3;
    return length;
}

/// Writes `text` in UTF-8 at `out` and gives the end of what it wrote.
char *writeUtf8(char *out, QStringView text)
{
    for (qsizetype index = 0; index < text.size(); ++index) {
        const char16_t c = text[index].unicode();
        if (c < 0x80) {
            *out++ = char(c);
        } else if (c < 0x800) {
            *out++ = char(0xc0 | (c >> 6));
            *out++ = char(0x80 | (c & 0x3f));
        } else if (!QChar::isSurrogate(c)) {
            *out++ = char(0xe0 | (c >> 12));
            *out++ = char(0x80 | ((c >> 6) & 0x3f));
            *out++ = char(0x80 | (c & 0x3f));
        } else {
            // Paired or lone, as Qt encodes them.
            const qsizetype pair = QChar::isHighSurrogate(c) && index + 1 < text.size() &&
                                           QChar::isLowSurrogate(text[index + 1].unicode())
                                       ? 2
                                       : 1;
            const QByteArray encoded = text.sliced(index, pair).toUtf8();
            out = std::copy(encoded.begin(), encoded.end(), out);
            index += pair - 1;
        }
    }
    return out;
}

/// What each byte of a record stands for in Windows-1252, worked out once: reading a line's
/// bytes through these tables gives what decoding it to a string first would, without a string
/// per line (thousands of lines of which a third of the characters are kept).
struct ByteTables {
    std::array<char16_t, 256> characters{};
    /// Bytes that stand for no character: a line with one does not decode.
    std::array<bool, 256> undefined{};
    /// Bytes whose character is a blank, as `SetFileReading::blanksTrimmed` trims them.
    std::array<bool, 256> blank{};
    /// Each byte's character in UTF-8, as Qt encodes it.
    std::array<std::array<char, 3>, 256> utf8{};
    std::array<quint8, 256> utf8Length{};
    /// Whether every byte below 0x80 stands for itself, which then is its own UTF-8.
    bool asciiIsItself = true;

    static std::optional<ByteTables> make()
    {
        const auto characters =
            StreamReader::singleByteCharacters(StreamReader::Encoding::Windows1252);
        if (!characters)
            return std::nullopt;
        ByteTables tables;
        tables.characters = *characters;
        for (std::size_t byte = 0; byte < 256; ++byte) {
            const char16_t character = tables.characters[byte];
            tables.undefined[byte] = character == StreamReader::noCharacter;
            tables.blank[byte] =
                SetFileReading::blanksTrimmed(QStringView(&character, 1)).isEmpty();
            const QByteArray encoded = QStringView(&character, 1).toUtf8();
            if (encoded.size() > 3)
                return std::nullopt;
            std::copy(encoded.begin(), encoded.end(), tables.utf8[byte].begin());
            tables.utf8Length[byte] = quint8(encoded.size());
            if (byte < 0x80 && character != char16_t(byte))
                tables.asciiIsItself = false;
        }
        return tables;
    }
    const std::array<char, 3> &utf8Of(char byte) const
    {
        return utf8[static_cast<unsigned char>(byte)];
    }

    bool decodes(QByteArrayView line) const
    {
        const char *data = line.data();
        const qsizetype size = line.size();
        qsizetype index = 0;
        // Mostly ASCII, which always decodes: eight bytes are looked at at once.
        for (; index + 8 <= size; index += 8) {
            std::uint64_t word;
            std::memcpy(&word, data + index, sizeof word);
            if ((word & 0x8080808080808080ULL) == 0)
                continue;
            for (qsizetype at = index; at < index + 8; ++at) {
                if (undefined[static_cast<unsigned char>(data[at])])
                    return false;
            }
        }
        for (; index < size; ++index) {
            if (undefined[static_cast<unsigned char>(data[index])])
                return false;
        }
        return true;
    }

    QByteArrayView trimmed(QByteArrayView text) const
    {
        qsizetype start = 0;
        qsizetype end = text.size();
        // Most of a field is the blanks that fill it up: eight of them are dropped at once.
        if (asciiIsItself) {
            static constexpr std::uint64_t spaces = 0x2020202020202020ULL;
            std::uint64_t word;
            while (end >= 8 &&
                   (std::memcpy(&word, text.data() + end - 8, sizeof word), word == spaces))
                end -= 8;
        }
        while (start < end && blank[static_cast<unsigned char>(text[start])])
            ++start;
        while (end > start && blank[static_cast<unsigned char>(text[end - 1])])
            --end;
        return text.sliced(start, end - start);
    }

    std::optional<std::int32_t> number(QByteArrayView field) const
    {
        // The common form, digits among spaces, is read at once; the rest goes the way of the
        // decoded text.
        if (asciiIsItself && field.size() <= 9) {
            std::int32_t value = 0;
            bool digits = false;
            bool plain = true;
            for (const char byte : field) {
                if (byte >= '0' && byte <= '9') {
                    value = value * 10 + (byte - '0');
                    digits = true;
                } else if (byte != ' ') {
                    plain = false;
                    break;
                }
            }
            if (plain)
                return digits ? std::optional<std::int32_t>(value) : std::nullopt;
        }
        // The number fields are at most five columns wide.
        char16_t text[16];
        const qsizetype size = std::min<qsizetype>(field.size(), qsizetype(std::size(text)));
        for (qsizetype index = 0; index < size; ++index)
            text[index] = characters[static_cast<unsigned char>(field[index])];
        return tarnwick::number(QStringView(text, size));
    }
};

/// Columns counted from 1, cut from a line that may end before them: the missing columns would
/// be blanks, which trimming and the numbers drop anyway.
QByteArrayView column(QByteArrayView record, qsizetype first, qsizetype last)
{
    if (record.size() < first)
        return {};
    return record.sliced(first - 1, std::min(record.size(), last) - first + 1);
}

/// Hands out room for the records' texts from blocks that the records share.
class TextBlocks {
public:
    /// Well below 64 KiB: freeing a block that large makes glibc trim its heap, and the next
    /// read would fault every page in again.
    static constexpr std::size_t blockSize = std::size_t(16) << 10;

    /// Room for `length` bytes, kept alive by `model`.
    char *take(BankMasterDataFileSerializer::Model &model, std::size_t length)
    {
        if (!m_block || m_used + length > m_size) {
            m_size = std::max(blockSize, length);
            m_block = std::make_shared_for_overwrite<char[]>(m_size);
            m_used = 0;
        }
        char *room = m_block.get() + m_used;
        m_used += length;
        model.block = m_block;
        model.texts = room;
        return room;
    }

private:
    std::shared_ptr<char[]> m_block;
    std::size_t m_size = 0;
    std::size_t m_used = 0;
};

/// The record of a line's bytes, which decode: what `readLine` makes of the decoded line.
std::optional<BankMasterDataFileSerializer::Model>
readRecord(QByteArrayView line, const ByteTables &tables, TextBlocks &blocks)
{
    using Serializer = BankMasterDataFileSerializer;
    if (line.size() <= Serializer::recordLength && line.endsWith('\r'))
        line.chop(1);
    const auto branchID = tables.number(column(line, 8, 11));
    const auto language = tables.number(column(line, 39, 39));
    if (!branchID || !language)
        return std::nullopt;
    Serializer::Model model;
    model.bcNo = tables.number(column(line, 3, 7));
    model.branchID = *branchID;
    model.newBCNo = tables.number(column(line, 12, 16));
    model.headIID = tables.number(column(line, 23, 27));
    model.language = *language;
    const QByteArrayView postNumber = column(line, 273, 284);
    const bool noPostNumber =
        !postNumber.isEmpty() &&
        tables.characters[static_cast<unsigned char>(postNumber.front())] == u'*';
    // The country code is taken as it stands, blanks too: a short line's missing columns are
    // blanks then.
    const QByteArrayView countryCode = column(line, 271, 272);
    const std::array<QByteArrayView, Serializer::textCount> texts = {
        tables.trimmed(column(line, 40, 54)),
        tables.trimmed(column(line, 55, 114)),
        tables.trimmed(column(line, 115, 149)),
        tables.trimmed(column(line, 150, 184)),
        tables.trimmed(column(line, 185, 194)),
        tables.trimmed(column(line, 195, 229)),
        countryCode,
        tables.trimmed(column(line, 285, 298)),
        noPostNumber ? QByteArrayView() : tables.trimmed(postNumber)};
    const qsizetype countryPadding = 2 - countryCode.size();
    // A text of ASCII only, which most are, is its own UTF-8.
    std::array<bool, Serializer::textCount> ascii{};
    qsizetype length = countryPadding;
    for (std::size_t index = 0; index < texts.size(); ++index) {
        ascii[index] = tables.asciiIsItself && StreamReader::isASCII(texts[index]);
        if (ascii[index]) {
            length += texts[index].size();
            continue;
        }
        for (const char byte : texts[index])
            length += tables.utf8Length[static_cast<unsigned char>(byte)];
    }
    char *const first = blocks.take(model, std::size_t(length));
    char *out = first;
    for (std::size_t index = 0; index < texts.size(); ++index) {
        if (ascii[index]) {
            if (!texts[index].isEmpty())
                std::memcpy(out, texts[index].data(), std::size_t(texts[index].size()));
            out += texts[index].size();
        } else {
            for (const char byte : texts[index])
                out = std::copy_n(tables.utf8Of(byte).begin(),
                                  tables.utf8Length[static_cast<unsigned char>(byte)], out);
        }
        if (index == std::size_t(Serializer::Text::countryCode))
            out = std::fill_n(out, countryPadding, ' ');
        model.ends[index] = quint16(out - first);
    }
    return model;
}

/// Removes a file when it goes out of scope.
class FileRemover {
public:
    explicit FileRemover(QString path)
        : m_path(std::move(path))
    {}
    ~FileRemover() { QFile::remove(m_path); }
    FileRemover(const FileRemover &) = delete;
    FileRemover &operator=(const FileRemover &) = delete;

private:
    QString m_path;
};

} // namespace

QString BankMasterDataFileSerializer::memberName()
{
    return u"bcbankenstamm"_s;
}

std::optional<BankMasterDataFileSerializer::Model>
BankMasterDataFileSerializer::readLine(QStringView line)
{
    // A carriage return before the line feed lies beyond the record in a full line; in a short
    // one it would land in a field.
    if (line.size() <= recordLength && line.endsWith(u'\r'))
        line.chop(1);
    QString padded;
    QStringView record = line;
    if (record.size() < recordLength) {
        padded = line.toString().leftJustified(recordLength, u' ');
        record = padded;
    }
    const auto branchID = number(column(record, 8, 11));
    const auto language = number(column(record, 39, 39));
    if (!branchID || !language)
        return std::nullopt;
    Model model;
    model.bcNo = number(column(record, 3, 7));
    model.branchID = *branchID;
    model.newBCNo = number(column(record, 12, 16));
    model.headIID = number(column(record, 23, 27));
    model.language = *language;
    const QStringView postNumber = column(record, 273, 284);
    // In the order of `Text`.
    const std::array<QStringView, textCount> texts = {
        SetFileReading::blanksTrimmed(column(record, 40, 54)),
        SetFileReading::blanksTrimmed(column(record, 55, 114)),
        SetFileReading::blanksTrimmed(column(record, 115, 149)),
        SetFileReading::blanksTrimmed(column(record, 150, 184)),
        SetFileReading::blanksTrimmed(column(record, 185, 194)),
        SetFileReading::blanksTrimmed(column(record, 195, 229)),
        column(record, 271, 272),
        SetFileReading::blanksTrimmed(column(record, 285, 298)),
        postNumber.startsWith(u'*') ? QStringView() : SetFileReading::blanksTrimmed(postNumber)};
    qsizetype length = 0;
    for (const QStringView text : texts)
        length += utf8Length(text);
    auto block =
        std::make_shared_for_overwrite<char[]>(std::size_t(std::max<qsizetype>(length, 1)));
    char *out = block.get();
    for (std::size_t index = 0; index < texts.size(); ++index) {
        out = writeUtf8(out, texts[index]);
        model.ends[index] = quint16(out - block.get());
    }
    // Only a lone surrogate writes fewer bytes than counted, which leaves room unused.
    model.texts = block.get();
    model.block = std::move(block);
    return model;
}

platform::Result<std::vector<BankMasterDataFileSerializer::Model>>
BankMasterDataFileSerializer::read(const QString &path) const
{
    static const std::optional<ByteTables> tables = ByteTables::make();
    QFile file(path);
    if (!tables || !file.open(QIODevice::ReadOnly | QIODevice::Unbuffered))
        return platform::Unexpected(SetFileReading::formatError());
    std::vector<Model> records;
    TextBlocks blocks;
    // A full line is a record and its line feed.
    if (const qint64 size = file.size(); size > 0)
        records.reserve(std::size_t(size / (recordLength + 1) + 1));
    // Read in large chunks, cut at line feeds; the part of a line at a chunk's end moves to the
    // front for the next one, and a line longer than the buffer makes it grow, up to the cap.
    QByteArray buffer(qsizetype(32) << 10, Qt::Uninitialized);
    qsizetype filled = 0;
    bool atEnd = false;
    while (!atEnd) {
        if (filled == buffer.size())
            buffer.resize(buffer.size() * 2);
        const qint64 got = file.read(buffer.data() + filled, buffer.size() - filled);
        // A read that broke off must not pass for the end of the file.
        if (got < 0)
            return platform::Unexpected(SetFileReading::formatError());
        atEnd = got == 0;
        filled += qsizetype(got);
        const char *data = buffer.constData();
        qsizetype start = 0;
        while (start < filled) {
            const auto *found = static_cast<const char *>(
                std::memchr(data + start, '\n', std::size_t(filled - start)));
            if (!found && !atEnd)
                break;
            const qsizetype end = found ? qsizetype(found - data) : filled;
            if (end - start > SetFileReading::maximumLineLength)
                return platform::Unexpected(SetFileReading::formatError());
            const QByteArrayView line(data + start, end - start);
            // A line that does not decode fails the file as a line that is no record does.
            if (!tables->decodes(line))
                return platform::Unexpected(SetFileReading::formatError());
            auto model = readRecord(line, *tables, blocks);
            if (!model)
                return platform::Unexpected(SetFileReading::formatError());
            records.push_back(std::move(*model));
            start = found ? end + 1 : filled;
        }
        // A line many times a record's length is no record; it must not grow the buffer
        // without end.
        if (filled - start > SetFileReading::maximumLineLength)
            return platform::Unexpected(SetFileReading::formatError());
        if (start > 0) {
            std::memmove(buffer.data(), data + start, std::size_t(filled - start));
            filled -= start;
        }
    }
    return records;
}

platform::Result<void> BankMasterDataSerializer::write(const std::vector<Model> &records,
                                                       ExternalDataTransaction &transaction) const
{
    // Thousands of flat rows: written as rows, not objects.
    enum Key {
        bcNo,
        newBCNo,
        headOfficeIID,
        branchID,
        rawLanguage,
        shortName,
        bank,
        address,
        postalAddress,
        zipCode,
        place,
        countryCode,
        swift,
        postAccountNumber
    };
    static_assert(postAccountNumber - shortName + 1 == BankMasterDataFileSerializer::textCount);
    static const QStringList keys = {
        u"bcNo"_s,          u"newBCNo"_s,          u"headOfficeIID"_s, u"branchID"_s,
        u"rawLanguage"_s,   u"shortName"_s,        u"bank"_s,          u"address"_s,
        u"postalAddress"_s, u"zipCode"_s,          u"place"_s,         u"countryCode"_s,
        u"swift"_s,         u"postAccountNumber"_s};
    auto rows = SetFileReading::rows(transaction, keys);
    if (!rows)
        return platform::Unexpected(rows.error());
    platform::RowReplacement &row = **rows;
    const auto setNumber = [&row](Key key, const std::optional<std::int32_t> &number) {
        if (number)
            row.setInt(key, *number);
    };
    for (const Model &record : records) {
        setNumber(bcNo, record.bcNo);
        setNumber(newBCNo, record.newBCNo);
        setNumber(headOfficeIID, record.headIID);
        row.setInt(branchID, record.branchID);
        row.setInt(rawLanguage, record.language);
        // The texts' keys follow the numbers in the order of `Text`.
        for (int text = 0; text < BankMasterDataFileSerializer::textCount; ++text)
            row.setUtf8Text(shortName + text,
                            record.utf8(BankMasterDataFileSerializer::Text(text)));
        if (const auto inserted = row.insertRow(); !inserted)
            return platform::Unexpected(MasterDataStore::toError(inserted.error()));
    }
    return {};
}

platform::Result<QString> unpackBankMasterData(const QString &downloaded, const QString &workFolder,
                                               ExternalDataEntityDefault &provider)
{
    provider.setStatus(ExternalDataStatus::unzipping(0));
    QString archive = downloaded;
    // The renamed archive is ours now, whatever happens below.
    std::optional<FileRemover> renamed;
    if (QFileInfo(downloaded).suffix() != u"zip"_s) {
        archive = downloaded + u".zip"_s;
        QFile file(downloaded);
        if (!file.rename(archive))
            return platform::Unexpected(
                platform::Error{u"QFileDevice"_s,
                                static_cast<int>(file.error()),
                                {{u"path"_s, downloaded}, {u"description"_s, file.errorString()}}});
        renamed.emplace(archive);
    }
    const QString text = workFolder + u'/' + BankMasterDataFileSerializer::memberName();
    const auto unpacked = Compression::unzipMember(
        archive, BankMasterDataFileSerializer::memberName(), text, [&provider](double fraction) {
            provider.setStatus(ExternalDataStatus::unzipping(fraction));
        });
    if (!unpacked) {
        // Without the member there is no file to read, which is the format error.
        if (unpacked.error() == Compression::Error::missingMember)
            return platform::Unexpected(SetFileReading::formatError());
        return platform::Unexpected(Compression::toError(unpacked.error()));
    }
    return text;
}

} // namespace tarnwick
