#pragma once

#include <ui/documentwindow.h>

#include <functional>

namespace tarnwick {

/// The window that sets up a debit account, showing a `DebitAccountContainerViewController`.
class DebitAccountWindowController final : public DocumentWindowController {
    Q_OBJECT

public:
    explicit DebitAccountWindowController(QWidget *parent = nullptr);

    /// Asks whether what the user entered may go; the answer of the tests, instead of a box.
    void setDiscardQuestion(std::function<bool(QWidget *)> question)
    {
        m_discardQuestion = std::move(question);
    }

protected:
    /// A window closed otherwise than by the editor's own buttons asks first when the user
    /// entered something.
    void closeEvent(QCloseEvent *event) override;

private:
    std::function<bool(QWidget *)> m_discardQuestion;
};

} // namespace tarnwick
