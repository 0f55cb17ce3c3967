#pragma once

#include "startcoordinator.h"

#include <platform/timer.h>
#include <updates/updatesbaseviewcontroller.h>

#include <QUrl>

#include <chrono>
#include <functional>
#include <optional>

class QLabel;
class QPushButton;

namespace tarnwick {

class ExternalDataHelper;

namespace platform {
class UserDefaults;
}

/// The small window of the first start step: asks whether a newer version exists, opens the
/// master-data store, fetches the server's list of files and fills the sets never loaded from the
/// copies that come with the program. The asking never holds up the start: it is given up after
/// `checksTimeout()`, saying so, and the user may go on without it at any time; the copies that
/// come with the program serve until the next start.
class InitializationViewController final : public UpdatesBaseViewController {
public:
    using Done = std::function<void(InitializationData)>;
    /// The update check; this build knows of no newer version and answers none at once.
    using VersionCheck = std::function<void(std::function<void(std::optional<AppcastItem>)>)>;

    InitializationViewController(ExternalDataHelper &helper, platform::UserDefaults &defaults,
                                 QWidget *parent = nullptr);

    void setVersionCheck(VersionCheck check) { m_versionCheck = std::move(check); }
    /// Runs the checks; `done` is called once, on the main thread.
    void run(Done done);

    /// From here on, nothing the server answers counts.
    void checkMasterData() override;
    void masterDataDidLoad() override;

    /// Where the server's list is fetched from: the setting "masterdata.server_url" when it holds
    /// an address, else the program's server.
    static QUrl serverAddress(const platform::UserDefaults &defaults);

    /// How long the start waits for the version check and the server's list together.
    static constexpr std::chrono::seconds defaultChecksTimeout{20};
    /// `defaultChecksTimeout`, or the whole seconds of the setting "masterdata.start_timeout"
    /// when it holds more than none.
    static std::chrono::milliseconds checksTimeout(const platform::UserDefaults &defaults);

    /// Goes on without what the server has not answered yet; the button does it too.
    void continueWithoutUpdating();
    QPushButton *continueButton() const { return m_continue; }
    QLabel *stateLabel() const { return m_state; }

private:
    void loadStore();
    void checkMasterDataUpdates();
    void giveUp(const QString &reason);
    void finish();

    ExternalDataHelper &m_helper;
    platform::UserDefaults &m_defaults;
    VersionCheck m_versionCheck;
    Done m_done;
    InitializationData m_data;
    std::optional<ExternalDataUpdates> m_list;
    QLabel *m_state = nullptr;
    QPushButton *m_continue = nullptr;
    platform::Timer m_limit;
    bool m_loadingStore = false;
    bool m_storeLoaded = false;
    /// The sets are being checked: nothing the server says counts any more.
    bool m_checking = false;
    bool m_gaveUp = false;
};

} // namespace tarnwick
