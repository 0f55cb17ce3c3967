#pragma once

#include "loadoldbaseviewcontroller.h"

class QLabel;
class QProgressBar;

namespace tarnwick {

/// The wizard's progress screen: a running indicator and the text of the current step.
class LoadOldProgressViewController final : public LoadOldBaseViewController {
    Q_OBJECT
public:
    explicit LoadOldProgressViewController(QWidget *parent = nullptr);

    /// The steps write their progress text here.
    QLabel *statusLabel() const { return m_statusLabel; }
    QProgressBar *progressIndicator() const { return m_progressIndicator; }

private:
    QLabel *m_statusLabel;
    QProgressBar *m_progressIndicator;
};

} // namespace tarnwick
