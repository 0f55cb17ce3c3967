#pragma once

#include <ui/hint.h>

#include <memory>
#include <optional>

class QWidget;

namespace tarnwick {

class BackgroundColorSettable;
class ViewErrorDisplayer;

/// A control that shows a validation hint: a window assigns a hint to mark the control and
/// assigns nothing to clear it. The controls forward their enter and leave events.
class ErrorDisplayable {
public:
    virtual ~ErrorDisplayable();
    ErrorDisplayable(const ErrorDisplayable &) = delete;
    ErrorDisplayable &operator=(const ErrorDisplayable &) = delete;

    std::optional<Hint> hint() const;
    void setHint(std::optional<Hint> hint);
    /// Made on first use and kept for the control's life.
    ViewErrorDisplayer &errorDisplayer() const;

protected:
    ErrorDisplayable(QWidget *control, BackgroundColorSettable *settable);

    void controlEntered();
    void controlExited();

private:
    QWidget *m_control;
    BackgroundColorSettable *m_settable;
    mutable std::unique_ptr<ViewErrorDisplayer> m_errorDisplayer;
};

} // namespace tarnwick
