#pragma once

#include "appcast.h"

#include <platform/result.h>

#include <QObject>
#include <QUrl>

#include <functional>
#include <memory>
#include <optional>

namespace tarnwick {

class Downloader;

namespace platform {
class UserDefaults;
}

/// Asks the appcast whether a newer version of the program is offered. A version the user chose
/// to skip counts as none. Nothing found here is ever downloaded or run: an offered version is
/// only announced, and its page opened in the browser on request.
class AppVersionChecker final : public QObject {
    Q_OBJECT

public:
    /// Success with the offered item, success without one, or the failure of the check.
    using Completion = std::function<void(platform::Result<std::optional<AppUpdateItem>> result)>;

    /// The setting that holds the appcast's address.
    static QString appcastAddressKey();
    /// The setting that holds the version the user chose to skip.
    static QString skippedVersionKey();
    /// The appcast's address from the settings when it is an https address (or an http one on
    /// this machine), else the program's.
    static QUrl appcastAddress(const platform::UserDefaults &defaults);
    static std::optional<QString> skippedVersion(const platform::UserDefaults &defaults);
    /// An empty version removes the skipped one.
    static void setSkippedVersion(platform::UserDefaults &defaults, const QString &version);

    static QString errorDomain();
    static platform::Error toError(Appcast::Error error);

    AppVersionChecker(std::shared_ptr<Downloader> downloader, platform::UserDefaults &defaults,
                      QObject *parent = nullptr);
    ~AppVersionChecker() override;

    /// Runs once per check, on the main thread.
    void setCompletion(Completion completion) { m_completion = std::move(completion); }
    /// The version compared with the appcast's; this build's unless set.
    void setInstalledVersion(const QString &version) { m_installedVersion = version; }
    /// Fetches the appcast and answers through the completion; returns at once.
    void checkForUpdateInformation();
    /// The item the last check found and did not drop; none before.
    std::optional<AppUpdateItem> foundItem() const { return m_foundItem; }

    // The three outcomes of a check.
    void didFindValidUpdate(const AppUpdateItem &item);
    void didNotFindUpdate();
    void didAbort(const platform::Error &error);

private:
    void receive(const platform::Result<QByteArray> &feed);

    std::shared_ptr<Downloader> m_downloader;
    platform::UserDefaults &m_defaults;
    Completion m_completion = [](const auto &) {};
    QString m_installedVersion;
    std::optional<AppUpdateItem> m_foundItem;
    // Answers of checks started before the last one are dropped.
    quint64 m_check = 0;
};

} // namespace tarnwick
