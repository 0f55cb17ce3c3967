#pragma once

#include "externaldata.h"

#include <platform/expected.h>
#include <platform/result.h>

#include <QDateTime>
#include <QJsonObject>
#include <QJsonValue>
#include <QString>
#include <QUrl>

#include <functional>
#include <map>
#include <vector>

namespace tarnwick {

namespace platform {
class UserDefaults;
}

class Downloader;

/// The server's list "files.json": for each kind asked for, the name of its current file and
/// the day the server last changed it.
struct ExternalDataUpdates {
    struct Error {
        enum class Code { invalidDate, emptyData, invalidJSON };
        Code code = Code::invalidJSON;
        /// The text that did not read as a day, for `invalidDate`.
        QString text;

        static QString domain();
        platform::Error toError() const;

        friend bool operator==(const Error &, const Error &) = default;
    };

    struct Update {
        /// The file's name beside the list on the server.
        QString file;
        /// The start of the listed day in the local time zone.
        QDateTime date;
        /// The list says that the set has no records now ("isEmpty"); only then may a file
        /// without records replace the set.
        bool isEmpty = false;

        static platform::Expected<Update, Error> fromJson(const QJsonValue &json);

        friend bool operator==(const Update &, const Update &) = default;
    };

    using Completion = std::function<void(platform::Result<ExternalDataUpdates>)>;

    /// The most "files.json" may hold; a list is a few hundred bytes.
    static constexpr std::int64_t maximumListSize = 1024 * 1024;
    /// The most a set's file may hold, some times what the largest of its kind needs, so that a
    /// broken or hostile server cannot fill the disk.
    static std::int64_t maximumSetSize(ExternalData kind);

    std::map<ExternalData, Update> map;

    /// Only the kinds asked for are looked at; each of them must be listed.
    static platform::Expected<ExternalDataUpdates, Error>
    fromJson(const std::vector<ExternalData> &kinds, const QJsonObject &json);
    /// Asks `downloader` for "files.json" at `baseAddress` and reads it; `completion` runs on the
    /// thread the downloader answers on.
    static void fetch(const std::vector<ExternalData> &kinds, Downloader &downloader,
                      const QUrl &baseAddress, Completion completion);
    /// Reads a fetched list.
    static void read(const platform::Result<QString> &downloadResult,
                     const std::vector<ExternalData> &kinds, const Completion &completion);

    /// A name the list may give for a file: letters, digits, ".", "_" and "-", and neither "."
    /// nor "..", so that it can only name a file beside the list.
    static bool isPlainFileName(const QString &name);
    /// The address of a file beside the list; empty unless `file` is a plain file name.
    static QUrl fileAddress(const QUrl &baseAddress, const QString &file);

    friend bool operator==(const ExternalDataUpdates &, const ExternalDataUpdates &) = default;
};

/// The master-data server's folder that holds the list and the set files.
QUrl masterDataBaseAddress();
/// The folder the setting "masterdata.server_url" names when it holds an absolute address, else
/// `masterDataBaseAddress()`. The list and the set files both come from there.
QUrl configuredMasterDataAddress(const platform::UserDefaults &defaults);
/// The domain of the errors that reading JSON gives.
QString jsonErrorDomain();

} // namespace tarnwick
