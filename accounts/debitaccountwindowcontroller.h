#pragma once

#include <ui/documentwindow.h>

namespace tarnwick {

/// The window that sets up a debit account, showing a `DebitAccountContainerViewController`.
class DebitAccountWindowController final : public DocumentWindowController {
    Q_OBJECT

public:
    explicit DebitAccountWindowController(QWidget *parent = nullptr);
};

} // namespace tarnwick
