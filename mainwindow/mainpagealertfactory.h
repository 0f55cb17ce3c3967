#pragma once

#include <ui/alertdescription.h>

#include <functional>

class QWidget;

namespace tarnwick {

/// The sheets the main window asks with before it deletes or edits prepared payments and
/// before it deletes payments for good. A sheet calls its completion only for its first
/// button; neither Return nor Escape answers it.
class MainPageAlertFactory {
public:
    using Completion = std::function<void()>;
    /// Shows a sheet and calls the completion for its first button.
    using Presenter = std::function<void(const AlertDescription &alert, Completion completion)>;

    static AlertDescription deletePreparedAlert(bool many);
    static AlertDescription editPreparedAlert();
    static AlertDescription removeAlert();

    /// Shows \a alert as a sheet of \a window (on its own without one) and calls
    /// \a completion when the first button closes it.
    static void show(QWidget *window, const AlertDescription &alert, Completion completion);
};

} // namespace tarnwick
