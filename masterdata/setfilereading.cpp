#include "setfilereading.h"

#include "externaldataupdates.h"
#include "masterdatastore.h"

#include <resources/localizedstrings.h>

#include <QFile>
#include <QJsonObject>
#include <QJsonParseError>

#include <limits>

using namespace Qt::StringLiterals;

namespace tarnwick {

platform::Error SetFileReading::formatError()
{
    return SerializationError{LocalizedStrings::preferencesUpdatesErrorIncorrectFormat(),
                              std::nullopt}
        .toError();
}

platform::Error SetFileReading::formatErrorTitled(const QString &title)
{
    return SerializationError{title, LocalizedStrings::preferencesUpdatesErrorIncorrectFormat()}
        .toError();
}

std::optional<std::int32_t> SetFileReading::int32(QStringView text)
{
    qsizetype position = 0;
    bool negative = false;
    if (!text.isEmpty() && (text.front() == u'+' || text.front() == u'-')) {
        negative = text.front() == u'-';
        ++position;
    }
    if (position == text.size())
        return std::nullopt;
    // Accumulated as a negative number, whose range holds the smallest 32-bit value.
    std::int64_t value = 0;
    for (; position < text.size(); ++position) {
        const char16_t c = text[position].unicode();
        if (c < u'0' || c > u'9')
            return std::nullopt;
        value = value * 10 - (c - u'0');
        if (value < std::numeric_limits<std::int32_t>::min())
            return std::nullopt;
    }
    if (!negative) {
        value = -value;
        if (value > std::numeric_limits<std::int32_t>::max())
            return std::nullopt;
    }
    return static_cast<std::int32_t>(value);
}

QString SetFileReading::withoutSpaces(QStringView text)
{
    QString result;
    result.reserve(text.size());
    for (const QChar c : text)
        if (c != u' ')
            result.append(c);
    return result;
}

namespace {

bool isBlank(QChar c)
{
    // Below U+0080 only the space is a space separator; the table look-up is for the rest.
    if (c.unicode() < 0x80)
        return c == u' ' || c == u'\t';
    return c.category() == QChar::Separator_Space;
}

} // namespace

QString SetFileReading::trimmedOfBlanks(QStringView text)
{
    return blanksTrimmed(text).toString();
}

QStringView SetFileReading::blanksTrimmed(QStringView text)
{
    qsizetype start = 0;
    qsizetype end = text.size();
    while (start < end && isBlank(text[start]))
        ++start;
    while (end > start && isBlank(text[end - 1]))
        --end;
    return text.mid(start, end - start);
}

platform::ObjectContext *SetFileReading::context(ExternalDataTransaction &transaction)
{
    auto *storeTransaction = dynamic_cast<MasterDataTransaction *>(&transaction);
    return storeTransaction ? &storeTransaction->context() : nullptr;
}

platform::Result<platform::RowReplacement *>
SetFileReading::rows(ExternalDataTransaction &transaction, const QStringList &keys)
{
    auto *storeTransaction = dynamic_cast<MasterDataTransaction *>(&transaction);
    if (!storeTransaction)
        return platform::Unexpected(noStoreContext());
    return storeTransaction->rows(keys);
}

platform::Error SetFileReading::noStoreContext()
{
    return {u"SetFileReading.Error"_s, 0, {}};
}

std::optional<StreamReader> SetFileReading::openLines(const QString &path,
                                                      StreamReader::Encoding encoding)
{
    auto reader = StreamReader::open(path, u"\n", encoding, 4096);
    if (!reader)
        return std::nullopt;
    reader->setMaximumLineLength(maximumLineLength);
    return std::move(*reader);
}

SetFileReading::JsonOutcome SetFileReading::readArrayOfObjects(const QString &path)
{
    JsonOutcome outcome;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        outcome.failure = JsonFailure::unreadable;
        outcome.error = {u"QFileDevice"_s,
                         static_cast<int>(file.error()),
                         {{u"path"_s, path}, {u"description"_s, file.errorString()}}};
        return outcome;
    }
    const QByteArray data = file.readAll();
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(data, &parseError);
    if (parseError.error != QJsonParseError::NoError) {
        // The parser takes only arrays and objects at the top; a lone value is still JSON.
        QJsonParseError wrappedError;
        const QJsonDocument wrapped = QJsonDocument::fromJson('[' + data + ']', &wrappedError);
        if (wrappedError.error == QJsonParseError::NoError && wrapped.array().size() == 1) {
            outcome.failure = JsonFailure::notArrayOfObjects;
            return outcome;
        }
        outcome.failure = JsonFailure::notJson;
        outcome.error = {
            jsonErrorDomain(),
            static_cast<int>(parseError.error),
            {{u"offset"_s, parseError.offset}, {u"description"_s, parseError.errorString()}}};
        return outcome;
    }
    if (!document.isArray()) {
        outcome.failure = JsonFailure::notArrayOfObjects;
        return outcome;
    }
    const QJsonArray array = document.array();
    for (const QJsonValue &element : array) {
        if (!element.isObject()) {
            outcome.failure = JsonFailure::notArrayOfObjects;
            return outcome;
        }
    }
    outcome.array = array;
    return outcome;
}

} // namespace tarnwick
