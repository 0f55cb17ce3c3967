#pragma once

#include "paymentmetadataviewcontroller.h"

#include <QPointer>
#include <QWidget>

#include <chrono>
#include <functional>

class QCheckBox;
class QPushButton;
class QTimer;
class QVBoxLayout;

namespace tarnwick {

namespace platform {
struct ObjectsChange;
class UndoManager;
} // namespace platform

class DebitAccountIBANValidator;
class PaymentTypeViewController;
class PaymentViewModel;
class ScreenFittingScrollArea;

/// The editor of one payment or template, the content of a `PaymentDetailsWindowController`:
/// the metadata pane above the form of the payment's type, Cancel, Save and the template check
/// box below. It edits a view model with an undo history of its own; the store sees the edits
/// only when a save has passed the payment checks.
class PaymentDetailsViewController final : public QWidget,
                                           public PaymentMetadataViewControllerDelegate {
    Q_OBJECT

public:
    explicit PaymentDetailsViewController(QWidget *parent = nullptr);
    ~PaymentDetailsViewController() override;

    PaymentViewModel *paymentViewModel() const;
    /// The edited payment; the editor owns it from now on.
    void setPaymentViewModel(PaymentViewModel *model);
    PaymentMetadataViewController *metadataViewController() const { return m_metadata; }
    /// The embedded payment-type form, none while the type has none.
    PaymentTypeViewController *controller() const;
    /// The window's own undo history, apart from the document's.
    platform::UndoManager *undoManager() const { return m_manager; }

    /// Whether the payment is checked as soon as the window shows.
    bool shouldValidateWhenAppear() const { return m_shouldValidateWhenAppear; }
    void setShouldValidateWhenAppear(bool validate) { m_shouldValidateWhenAppear = validate; }
    /// Runs after a successful save, before the window closes.
    void setDidSave(std::function<void()> didSave) { m_didSave = std::move(didSave); }

    /// Keeps Save from working for \a duration, so that a key still held from opening the window
    /// does not save it.
    void disableSubmit(std::chrono::milliseconds duration);
    bool isSubmitPossible() const { return m_isSubmitPossible; }

    QPushButton *saveButton() const { return m_saveButton; }
    QPushButton *cancelButton() const { return m_cancelButton; }
    QCheckBox *templateCheckboxButton() const { return m_templateCheckboxButton; }
    /// Runs while Save is disabled.
    QTimer *submitTimer() const { return m_submitTimer; }

    /// Builds and embeds the form of the model's current type.
    void embedPaymentTypeController(bool animated);
    void reloadPaymentTypeForm() override;
    /// Clears the hints, checks the model and marks every failure; true when none.
    bool validateFields();
    /// Checks and, when nothing failed, writes the model into the store and closes.
    void saveAction();
    /// Closes the window without saving.
    void dismissController();

    /// What the user chose when closing an editor with changes not saved.
    enum class CloseAnswer { save, discard, cancel };
    using CloseQuestion = std::function<CloseAnswer(QWidget *window)>;
    /// Replaces the alert that asks (for tests).
    void setCloseQuestion(CloseQuestion question) { m_closeQuestion = std::move(question); }
    /// Whether something was changed since the window opened and is not saved.
    bool hasUnsavedChanges();
    /// Asks about unsaved changes, then closes, saves, or stays; true when the window may close
    /// now. Cancel, Escape and the window's close box come through here.
    bool confirmClose();

protected:
    void showEvent(QShowEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    /// Checks the model and hands the outcome to \a done: at once, or later when a bank must be
    /// looked up first, so that the window never waits for it.
    void checkFields(std::function<void(bool)> done);
    bool validateFields(const DebitAccountIBANValidator *ibanValidator);
    void finishSave(bool valid);
    void didUpdatePayment(const platform::ObjectsChange &change);
    void saveTemplateIfAsked();
    void updateKeyViewLoop();
    void updateTitles();
    bool isSheet() const;

    platform::UndoManager *m_manager = nullptr;
    QPointer<PaymentViewModel> m_paymentViewModel;
    PaymentMetadataViewController *m_metadata = nullptr;
    ScreenFittingScrollArea *m_fieldsArea = nullptr;
    QWidget *m_contentView = nullptr;
    QVBoxLayout *m_contentLayout = nullptr;
    QPushButton *m_saveButton = nullptr;
    QPushButton *m_cancelButton = nullptr;
    QCheckBox *m_templateCheckboxButton = nullptr;
    QPointer<PaymentTypeViewController> m_controller;
    QTimer *m_submitTimer = nullptr;
    QMetaObject::Connection m_contextConnection;
    std::function<void()> m_didSave;
    bool m_saving = false;
    bool m_isChecking = false;
    bool m_saveAfterCheck = false;
    bool m_recheckAfterCheck = false;
    bool m_shouldValidateWhenAppear = true;
    bool m_isDisplayed = false;
    bool m_isSubmitPossible = true;
    // Whether the window's history held steps when it opened, and whether more came since.
    bool m_couldUndoAtOpen = false;
    bool m_changedSinceOpen = false;
    /// Whether fields are marked as refused: each change of the payment checks them again, so
    /// that a mark goes as soon as its value is right.
    bool m_marksShown = false;
    QTimer *m_recheckTimer = nullptr;
    CloseQuestion m_closeQuestion;
};

/// The title a payment window shows for \a model: the payment's own, or that of a new payment.
QString paymentTitle(const PaymentViewModel *model);

} // namespace tarnwick
