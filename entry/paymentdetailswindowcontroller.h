#pragma once

#include <ui/documentwindow.h>

namespace tarnwick {

/// The window of one payment. Its content is a `PaymentDetailsViewController`, or a
/// `ReadonlyPaymentDetailsViewController` for a payment in the trash. It reopens where the last
/// one was closed. Windows that edit something else with the same editor name themselves
/// through `windowTitlePrefix`.
class PaymentDetailsWindowController : public DocumentWindowController {
    Q_OBJECT

public:
    explicit PaymentDetailsWindowController(QWidget *parent = nullptr);

    /// The user default that keeps the inner top-left corner of the last closed window.
    static QString frameSaveName();

    /// Moves the window to the remembered corner, when there is one.
    void restoreFrame();
    /// Grows the window to its form and keeps it on the screen.
    void fitToContent();
    void setVisible(bool visible) override;
    /// Titles the window after what its content edits.
    void updateTitle();
    /// The part of the title before the document's name: what the window edits.
    virtual QString windowTitlePrefix() const;

protected:
    void showEvent(QShowEvent *event) override;

    /// The user's close box asks about unsaved changes first; a close by the program does not.
    void closeEvent(QCloseEvent *event) override;

private:
    void saveFrame();

    static constexpr int minimumWidth = 760;
    bool m_framePlaced = false;
};

} // namespace tarnwick
