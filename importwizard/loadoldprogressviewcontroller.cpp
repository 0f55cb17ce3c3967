#include "loadoldprogressviewcontroller.h"

#include <resources/localizedstrings.h>

#include <QLabel>
#include <QProgressBar>
#include <QVBoxLayout>

namespace tarnwick {

LoadOldProgressViewController::LoadOldProgressViewController(QWidget *parent)
    : LoadOldBaseViewController(parent)
    , m_statusLabel(new QLabel(this))
    , m_progressIndicator(new QProgressBar(this))
{
    auto *layout = new QVBoxLayout(this);
    layout->addStretch();
    layout->addWidget(m_statusLabel);
    layout->addWidget(m_progressIndicator);
    layout->addStretch();
    m_statusLabel->setWordWrap(true);
    // A range of 0 to 0 makes the bar a busy indicator that runs by itself.
    m_progressIndicator->setRange(0, 0);
    m_progressIndicator->setTextVisible(false);
    setWindowTitle(LocalizedStrings::loadOldProgressWindowTitle());
}

} // namespace tarnwick
