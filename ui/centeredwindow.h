#pragma once

#include <QWidget>

namespace tarnwick {

/// A window that centres itself on its screen: in the middle of the whole screen, not only of
/// the part left free by panels.
class CenteredWindow : public QWidget {
    Q_OBJECT

public:
    explicit CenteredWindow(QWidget *parent = nullptr, Qt::WindowFlags flags = Qt::Window);

    /// Moves the window to the middle of its screen; without a screen it stays where it is.
    void center();
};

} // namespace tarnwick
