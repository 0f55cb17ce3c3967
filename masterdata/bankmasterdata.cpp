#include "bankmasterdata.h"

#include "compression.h"
#include "masterdatastore.h"
#include "setfilereading.h"

#include <platform/store/rowreplacement.h>

#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <array>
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
    model.texts.resize(length);
    char *out = model.texts.data();
    for (std::size_t index = 0; index < texts.size(); ++index) {
        out = writeUtf8(out, texts[index]);
        model.ends[index] = quint16(out - model.texts.constData());
    }
    // Only a lone surrogate writes fewer bytes than counted.
    model.texts.truncate(out - model.texts.constData());
    return model;
}

platform::Result<std::vector<BankMasterDataFileSerializer::Model>>
BankMasterDataFileSerializer::read(const QString &path) const
{
    auto reader = SetFileReading::openLines(path, StreamReader::Encoding::Windows1252);
    if (!reader)
        return platform::Unexpected(SetFileReading::formatError());
    std::vector<Model> records;
    while (auto line = reader->nextLine()) {
        auto model = readLine(*line);
        if (!model)
            return platform::Unexpected(SetFileReading::formatError());
        records.push_back(std::move(*model));
    }
    // A line that does not decode, or a read that broke off, must not pass for the end of the
    // file.
    if (reader->decodingError() || reader->readError())
        return platform::Unexpected(SetFileReading::formatError());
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
