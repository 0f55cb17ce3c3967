#pragma once

#include "startcoordinator.h"

#include <updates/updatesbaseviewcontroller.h>

#include <QUrl>

#include <functional>
#include <optional>

class QLabel;

namespace tarnwick {

class ExternalDataHelper;

namespace platform {
class UserDefaults;
}

/// The small window of the first start step: asks whether a newer version exists, opens the
/// master-data store, fetches the server's list of files and fills the sets never loaded from the
/// copies that come with the program.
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

    void masterDataDidLoad() override;

    /// Where the server's list is fetched from: the setting "masterdata.server_url" when it holds
    /// an address, else the program's server.
    static QUrl serverAddress(const platform::UserDefaults &defaults);

private:
    void checkMasterDataUpdates();
    void finish();

    ExternalDataHelper &m_helper;
    platform::UserDefaults &m_defaults;
    VersionCheck m_versionCheck;
    Done m_done;
    InitializationData m_data;
    std::optional<ExternalDataUpdates> m_list;
    QLabel *m_state = nullptr;
};

} // namespace tarnwick
