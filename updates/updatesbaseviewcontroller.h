#pragma once

#include <platform/result.h>

#include <ui/alertdescription.h>

#include <QString>
#include <QWidget>

#include <functional>

namespace tarnwick {

class ExternalDataHelper;

/// The base of the screens that deal with master data at start: before they work with it, every
/// set must have been loaded once, if need be from the copies that come with the program.
class UpdatesBaseViewController : public QWidget {
    Q_OBJECT

public:
    /// Ends the program with the status given.
    using Terminate = std::function<void(int status)>;
    /// The status the program ends with after a fatal master-data failure.
    static constexpr int failureStatus = 1;

    explicit UpdatesBaseViewController(QWidget *parent = nullptr);
    ~UpdatesBaseViewController() override;

    /// Fills the sets from the copies when any of them has never been loaded (no server date);
    /// otherwise goes on with `masterDataDidLoad()` at once, on the calling thread.
    virtual void checkMasterData();
    /// Where subclasses go on; nothing here.
    virtual void masterDataDidLoad();
    /// Runs every set's update from the copies; `masterDataDidLoad()` follows on the main thread
    /// once all have ended, while this screen still exists.
    virtual void loadBundledMasterData();

    /// Queues an alert made from `error` on the main thread; when it is closed the program ends
    /// with `failureStatus`.
    void presentMasterDataError(const platform::Error &error);
    /// The alert for a failed fill: a set's reader error shows its title and details.
    static AlertDescription alertDescription(const platform::Error &error);

    /// The helper whose sets are checked; the program's instance unless set.
    void setHelper(ExternalDataHelper *helper) { m_helper = helper; }
    /// The folder of the copies, "CachedExternalData" in the program's resources unless set.
    void setBundleFolder(const QString &subdirectory, const QString &resourceRoot);
    /// Replaces how the program ends (for tests); an empty one restores the default.
    static void setTerminate(Terminate terminate);

private:
    ExternalDataHelper &helper() const;

    ExternalDataHelper *m_helper = nullptr;
    QString m_subdirectory;
    QString m_resourceRoot;
};

} // namespace tarnwick
