#pragma once

#include <platform/expected.h>

#include <QByteArray>
#include <QString>
#include <QUrl>

#include <optional>
#include <vector>

namespace tarnwick {

/// One offered version of the program, as the appcast describes it.
struct AppUpdateItem {
    /// The version the skipped version is compared with ("2.2.0").
    QString versionString;
    /// The version shown to users ("2.2"); may be empty.
    QString displayVersionString;
    /// The release notes as HTML; may be empty.
    QString itemDescription;
    /// The page of the release notes; empty when there is none.
    QUrl releaseNotesURL;
    /// The page where the version is described and downloaded; empty when there is none.
    QUrl infoURL;
    /// Nothing to install: the version is only announced.
    bool isInformationOnlyUpdate = false;
    /// The user may not skip it.
    bool isCriticalUpdate = false;

    friend bool operator==(const AppUpdateItem &, const AppUpdateItem &) = default;
};

/// The feed of released versions: an RSS 2.0 document whose items carry, beside "title",
/// "description" (the release notes) and "link" (the download page), the elements "version",
/// "shortVersionString", "releaseNotesLink", "informationalUpdate" and "criticalUpdate" in a
/// namespace of the feed's choosing.
class Appcast {
public:
    enum class Error { notAFeed, tooLarge };

    /// The largest feed read; anything longer is refused unread.
    static constexpr qsizetype maximumSize = 1024 * 1024;

    /// The items of the feed in their order. An item without a version is left out, and so are
    /// links that are not web addresses.
    static platform::Expected<std::vector<AppUpdateItem>, Error> read(const QByteArray &feed);

    /// The newest item that is newer than `installed`; none when there is none.
    static std::optional<AppUpdateItem> newestAfter(const std::vector<AppUpdateItem> &items,
                                                    const QString &installed);
};

} // namespace tarnwick
