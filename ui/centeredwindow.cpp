#include "centeredwindow.h"

#include <QScreen>

namespace tarnwick {

CenteredWindow::CenteredWindow(QWidget *parent, Qt::WindowFlags flags)
    : QWidget(parent, flags | Qt::Window)
{}

void CenteredWindow::center()
{
    const QScreen *shown = screen();
    if (!shown)
        return;
    const QRect whole = shown->geometry();
    const QSize frame = frameGeometry().size();
    // Measured on the window's own screen, so that a window on a second screen stays there.
    move(whole.x() + (whole.width() - frame.width()) / 2,
         whole.y() + (whole.height() - frame.height()) / 2);
}

} // namespace tarnwick
