#include "versionupdatewindowcontroller.h"

#include "versionupdateviewcontroller.h"

#include <masterdata/applicationquit.h>

#include <resources/localizedstrings.h>

#include <QCloseEvent>
#include <QGuiApplication>
#include <QScreen>
#include <QVBoxLayout>

namespace tarnwick {

VersionUpdateWindowController::VersionUpdateWindowController(platform::UserDefaults &defaults,
                                                             QWidget *parent)
    : QWidget(parent, Qt::Window)
    , m_content(new VersionUpdateViewController(defaults, this))
{
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_content);
    setWindowTitle(LocalizedStrings::updateAppWindowTitle());
    resize(560, 420);
    watchApplicationQuit();
}

void VersionUpdateWindowController::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    setWindowTitle(LocalizedStrings::updateAppWindowTitle());
    if (const QScreen *screen = this->screen() ? this->screen() : QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
}

void VersionUpdateWindowController::closeEvent(QCloseEvent *event)
{
    // The program on its way out: no choice was made, and nothing more is started from here.
    if (isApplicationQuitting()) {
        m_content->setDelegate(nullptr);
        event->accept();
        return;
    }
    if (m_content->windowShouldClose())
        event->accept();
    else
        event->ignore();
}

} // namespace tarnwick
