/*
 * Fetches the server's list of set files and turns it into one dated entry per requested set. The
 * list goes through download, JSON parsing and per-set checks, and the first failure ends it with
 * an error and no partial result. File names pass one shared check, both when an entry is read and
 * when an address is built from it. The size limits for the downloads and the choice of server
 * address are kept here too.
 */
#include "externaldataupdates.h"

#include "downloader.h"

#include <model/dateformatters.h>
#include <platform/userdefaults.h>

#include <QFile>
#include <QJsonDocument>
#include <QJsonParseError>
#include <QRegularExpression>

using namespace Qt::StringLiterals;

namespace tarnwick {

QUrl masterDataBaseAddress()
{
    return QUrl(u"https://masterdata.tarnwick.ch/qz2/master/"_s);
}

// A stored address counts only if it is valid and has a scheme. A bare host name parses as a valid
// relative URL without one, so it falls back to the built-in address.
QUrl configuredMasterDataAddress(const platform::UserDefaults &defaults)
{
    if (const auto stored = defaults.value<QString>(u"masterdata.server_url"_s)) {
        const QUrl address(*stored);
        if (address.isValid() && !address.scheme().isEmpty())
            return address;
    }
    return masterDataBaseAddress();
}

QString jsonErrorDomain()
{
    return u"QJsonParseError"_s;
}

QString ExternalDataUpdates::Error::domain()
{
    return u"ExternalDataUpdates.Error"_s;
}

platform::Error ExternalDataUpdates::Error::toError() const
{
    platform::Error error{domain(), static_cast<int>(code), {}};
    // The offending text is filled in only for a bad date; the other codes carry no details.
    if (code == Code::invalidDate)
        error.info.insert(u"date"_s, text);
    return error;
}

platform::Expected<ExternalDataUpdates::Update, ExternalDataUpdates::Error>
ExternalDataUpdates::Update::fromJson(const QJsonValue &json)
{
    const auto invalid = platform::Unexpected(Error{Error::Code::invalidJSON, {}});
    // A value that is not an object becomes an empty one here, so both look-ups below find no
    // string and the entry is refused.
    const QJsonObject object = json.toObject();
    const QJsonValue fileName = object.value(u"fileName"_s);
    const QJsonValue lastUpdate = object.value(u"lastUpdate"_s);
    if (!fileName.isString() || !lastUpdate.isString())
        return invalid;
    // The name becomes part of a request and of a look-up among our own copies: anything but a
    // plain name could reach another file.
    if (!isPlainFileName(fileName.toString()))
        return invalid;
    const QString dayText = lastUpdate.toString();
    const auto day = isoDateFormatter().date(dayText);
    if (!day)
        return platform::Unexpected(Error{Error::Code::invalidDate, dayText});
    // The day is stored as its first moment, so two entries of the same day compare equal in
    // `needsUpdate`. A missing or non-boolean `isEmpty` counts as false, which keeps the refusal
    // of empty files as the default.
    return Update{fileName.toString(), day->startOfDay(), object.value(u"isEmpty"_s).toBool(false)};
}

platform::Expected<ExternalDataUpdates, ExternalDataUpdates::Error>
ExternalDataUpdates::fromJson(const std::vector<ExternalData> &kinds, const QJsonObject &json)
{
    ExternalDataUpdates updates;
    // Every requested kind has to be present and well formed, or the whole result is an error.
    // Members for kinds that were not asked for are not looked at.
    for (const ExternalData kind : kinds) {
        const QJsonValue member = json.value(listKey(kind));
        if (!member.isObject())
            return platform::Unexpected(Error{Error::Code::invalidJSON, {}});
        auto update = Update::fromJson(member);
        if (!update)
            return platform::Unexpected(update.error());
        updates.map.insert_or_assign(kind, *update);
    }
    return updates;
}

// Upper limit in bytes handed to the downloader for a set's file; 4 * megabyte, for instance, is
// 4,194,304.
std::int64_t ExternalDataUpdates::maximumSetSize(ExternalData kind)
{
    constexpr std::int64_t megabyte = 1024 * 1024;
    switch (kind) {
    case ExternalData::bankMasterData:
    case ExternalData::postalCodes:
        return 32 * megabyte;
    case ExternalData::sepaBanks:
        return 64 * megabyte;
    case ExternalData::payments:
        return 8 * megabyte;
    // These are named rather than left to a `default`, so that compilers which check enum switches
    // can point out a kind added later.
    case ExternalData::sepaCountries:
    case ExternalData::ibanFormats:
    case ExternalData::holidays:
    case ExternalData::configuration:
        break;
    }
    return 4 * megabyte;
}

void ExternalDataUpdates::fetch(const std::vector<ExternalData> &kinds, Downloader &downloader,
                                const QUrl &baseAddress, Completion completion)
{
    const QUrl address = fileAddress(baseAddress, u"files.json"_s);
    Q_ASSERT(address.isValid());
    // The list needs no progress reports, hence the empty callback. The kinds are copied into the
    // closure because the download may end after the caller's vector is gone.
    downloader.download(address, maximumListSize, {},
                        [kinds, completion = std::move(completion)](
                            platform::Result<QString> file) { read(file, kinds, completion); });
}

// Each path calls `completion` exactly once, either with an error or with entries for all the
// kinds.
void ExternalDataUpdates::read(const platform::Result<QString> &downloadResult,
                               const std::vector<ExternalData> &kinds, const Completion &completion)
{
    if (!downloadResult) {
        completion(platform::Unexpected(downloadResult.error()));
        return;
    }
    QFile file(*downloadResult);
    // A file that cannot be opened is what `emptyData` stands for here. One that opens but holds
    // no bytes fails in the JSON parser below and is reported in its domain.
    if (!file.open(QIODevice::ReadOnly)) {
        completion(platform::Unexpected(Error{Error::Code::emptyData, {}}.toError()));
        return;
    }
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(file.readAll(), &parseError);
    file.close();
    if (parseError.error != QJsonParseError::NoError) {
        completion(platform::Unexpected(platform::Error{
            jsonErrorDomain(),
            static_cast<int>(parseError.error),
            {{u"offset"_s, parseError.offset}, {u"description"_s, parseError.errorString()}}}));
        return;
    }
    if (!document.isObject()) {
        completion(platform::Unexpected(Error{Error::Code::invalidJSON, {}}.toError()));
        return;
    }
    auto updates = fromJson(kinds, document.object());
    if (!updates) {
        completion(platform::Unexpected(updates.error().toError()));
        return;
    }
    completion(std::move(*updates));
}

bool ExternalDataUpdates::isPlainFileName(const QString &name)
{
    // The anchors tie the match to the whole text; `$` in place of `\z` would let a trailing line
    // break through. "banks_2.zip" passes, while "a/b" fails on the slash. The names "." and ".."
    // consist of allowed characters, so they are excluded separately.
    static const QRegularExpression plain(u"\\A[A-Za-z0-9._-]+\\z"_s);
    return name != u"."_s && name != u".."_s && plain.match(name).hasMatch();
}

QUrl ExternalDataUpdates::fileAddress(const QUrl &baseAddress, const QString &file)
{
    // Callers recognise a refused name by the empty address.
    if (!isPlainFileName(file))
        return {};
    QUrl address = baseAddress;
    QString path = address.path();
    // Without the slash the name would run into the last folder: "/master" and "files.json" would
    // give "/masterfiles.json" instead of "/master/files.json".
    if (!path.endsWith(u'/'))
        path += u'/';
    address.setPath(path + file);
    return address;
}

} // namespace tarnwick
