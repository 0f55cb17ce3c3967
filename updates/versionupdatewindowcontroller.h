#pragma once

#include <QWidget>

namespace tarnwick {

class VersionUpdateViewController;

namespace platform {
class UserDefaults;
}

/// The window of the version update, the initial controller of the storyboard "VersionUpdate".
class VersionUpdateWindowController final : public QWidget {
    Q_OBJECT

public:
    explicit VersionUpdateWindowController(platform::UserDefaults &defaults,
                                           QWidget *parent = nullptr);

    VersionUpdateViewController *contentViewController() const { return m_content; }

protected:
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    VersionUpdateViewController *m_content = nullptr;
};

} // namespace tarnwick
