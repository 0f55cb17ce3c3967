#pragma once

#include "versionupdateviewcontroller.h"
#include "versionupdatewindowcontroller.h"

#include <masterdata/appcast.h>

#include <platform/result.h>

#include <QPointer>
#include <QWidget>

#include <memory>
#include <optional>

class QLabel;
class QMessageBox;
class QProgressBar;
class QPushButton;

namespace tarnwick {

class AppVersionChecker;
class Downloader;

namespace platform {
class UserDefaults;
}

/// The window of the check for a newer version that the user asks for: it shows that it checks,
/// then that there is no newer version, or the version-update window, or why the check failed.
class CheckVersionViewController final : public QWidget,
                                         public VersionUpdateViewControllerDelegate {
    Q_OBJECT

public:
    /// `downloader` fetches the appcast; one of its own when none is given.
    explicit CheckVersionViewController(platform::UserDefaults &defaults,
                                        std::shared_ptr<Downloader> downloader = nullptr,
                                        QWidget *parent = nullptr);
    ~CheckVersionViewController() override;

    AppVersionChecker &appChecker() const { return *m_appChecker; }
    /// Prepares the version-update window's content before it shows (browser, for tests).
    void setPrepareUpdateWindow(std::function<void(VersionUpdateViewController &)> prepare)
    {
        m_prepare = std::move(prepare);
    }

    void showNoUpdates();
    void showUpdate(const AppUpdateItem &item);
    void closeWindow();
    void versionUpdateDidFinish(VersionUpdateViewController &controller) override;

    bool isClosed() const { return m_isClosed; }
    QLabel *titleField() const { return m_titleField; }
    QLabel *detailsField() const { return m_detailsField; }
    QProgressBar *progressBar() const { return m_progressBar; }
    QPushButton *button() const { return m_button; }
    /// The version-update window while it is up.
    VersionUpdateWindowController *controller() const { return m_controller; }
    /// The failure alert while it is up.
    QMessageBox *failureAlert() const { return m_failureAlert; }

protected:
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    void handle(const platform::Result<std::optional<AppUpdateItem>> &result);
    void showFailure(const platform::Error &error);

    platform::UserDefaults &m_defaults;
    AppVersionChecker *m_appChecker = nullptr;
    QPointer<VersionUpdateWindowController> m_controller;
    QPointer<QMessageBox> m_failureAlert;
    std::function<void(VersionUpdateViewController &)> m_prepare;
    QLabel *m_titleField = nullptr;
    QLabel *m_detailsField = nullptr;
    QProgressBar *m_progressBar = nullptr;
    QPushButton *m_button = nullptr;
    bool m_isClosed = false;
};

} // namespace tarnwick
