#pragma once

#include <functional>

class QLabel;
class QProgressBar;
class QPushButton;
class QWidget;

namespace tarnwick {

/// Lays out a step of the import that shows its progress: the status text, the bar without a
/// figure, and the cancel button on the right; the button and Escape both call \a cancel.
void layOutCSVProgressStep(QWidget *view, QLabel *label, QProgressBar *progress,
                           QPushButton *cancelButton, std::function<void()> cancel);

} // namespace tarnwick
