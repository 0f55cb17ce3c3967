#pragma once

#include <QObject>

class QWidget;

namespace tarnwick {

/// Tells a welcome window the user closed (its close box, File > Close) from one the program
/// closed on the way to another window.
class WelcomeCloseWatcher final : public QObject {
    Q_OBJECT

public:
    explicit WelcomeCloseWatcher(QWidget &welcome);

    bool byUser() const { return m_byUser; }
    /// Closes the welcome window as the user's own choice.
    void closeByUser();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QWidget &m_welcome;
    bool m_byUser = false;
};

} // namespace tarnwick
