#pragma once

#include "updatesbaseviewcontroller.h"

#include <masterdata/externaldata.h>
#include <masterdata/externaldataupdates.h>

#include <QMessageBox>
#include <QPointer>

#include <map>
#include <optional>

class QCloseEvent;
class QPushButton;
class QVBoxLayout;

namespace tarnwick {

class ExternalDataHelper;
class UpdateItemManager;

namespace platform {
class UserDefaults;
}

/// Told when the master-data update window is done.
class UpdateDataViewControllerDelegate {
public:
    virtual ~UpdateDataViewControllerDelegate() = default;
    virtual void finish() = 0;
};

/// The master-data update window: one row per set, every set whose download switch is on
/// updated from the server at the same time. Once all have reported back, or the user confirmed
/// closing, the sets never filled are filled from the copies that come with the program and the
/// delegate is told. Nothing here waits: the window stays responsive throughout.
class UpdateDataViewController final : public UpdatesBaseViewController {
    Q_OBJECT

public:
    UpdateDataViewController(ExternalDataHelper &helper, platform::UserDefaults &defaults,
                             QWidget *parent = nullptr);
    ~UpdateDataViewController() override;

    void setDelegate(UpdateDataViewControllerDelegate *delegate) { m_delegate = delegate; }
    void setUpdates(const ExternalDataUpdates &updates) { m_updates = updates; }

    /// Starts the updates of every enabled set; once per window.
    void startUpdates();

    void masterDataDidLoad() override;
    void loadBundledMasterData() override;

    UpdateItemManager *manager(ExternalData kind) const;
    bool operationsFinished() const { return m_operationsFinished; }
    bool windowShouldBeClosed() const { return m_windowShouldBeClosed; }
    /// The quit question while it is shown.
    QMessageBox *quitAlert() const { return m_quitAlert; }
    /// The overlay shown while the copies that come with the program load.
    QWidget *waitingView() const { return m_waitingView; }
    /// Stops what is still being fetched and goes on with the data there is: a server that
    /// is slow or silent never keeps the user here.
    void continueWithoutUpdating();
    QPushButton *continueButton() const { return m_continueButton; }

protected:
    void closeEvent(QCloseEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void buildRows();
    void leaveGroup();
    void groupDidFinish();
    void answerQuit(int answer);

    ExternalDataHelper &m_helper;
    platform::UserDefaults &m_defaults;
    UpdateDataViewControllerDelegate *m_delegate = nullptr;
    std::optional<ExternalDataUpdates> m_updates;
    QVBoxLayout *m_stackView = nullptr;
    std::map<ExternalData, UpdateItemManager *> m_managers;
    QPointer<QMessageBox> m_quitAlert;
    QWidget *m_waitingView = nullptr;
    QPushButton *m_continueButton = nullptr;
    int m_running = 0;
    bool m_started = false;
    bool m_windowShouldBeClosed = false;
    bool m_operationsFinished = false;
    bool m_loadingCopies = false;
    bool m_finished = false;
};

} // namespace tarnwick
