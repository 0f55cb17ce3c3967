#pragma once

#include <rules/debitaccountvalidator.h>

#include <entry/ibanconversionhintviewcontroller.h>

#include <QPointer>
#include <QWidget>

#include <functional>
#include <map>

class QLayout;
class QLineEdit;
class QVBoxLayout;

namespace tarnwick {

class DebitAccountViewModel;
class ErrorDisplayable;

/// Opens the program's help at an anchor ("editDebitAccount").
using HelpAnchorOpener = std::function<void(const QString &anchor)>;

/// The common ground of the two steps of the debit-account editor: the model, the continue
/// button's check of the step's own fields, cancelling, the error hints and the first
/// appearance.
class BaseAccountViewController : public QWidget, public IBANConversionHintViewControllerDelegate {
    Q_OBJECT
public:
    using Error = DebitAccountValidator::Error;
    using Errors = DebitAccountValidator::Errors;

    explicit BaseAccountViewController(QWidget *parent = nullptr);
    ~BaseAccountViewController() override;

    DebitAccountViewModel *model() const;
    /// Not owned; the controls are bound to it at once.
    void setModel(DebitAccountViewModel *model);
    /// Run after the continue button found the step's fields in order.
    void setCompletion(std::function<void()> completion) { m_completion = std::move(completion); }
    /// Run when the user cancels, before the editor's window closes.
    void setWillCancel(std::function<void()> willCancel) { m_willCancel = std::move(willCancel); }
    void setHelpAnchorOpener(HelpAnchorOpener opener) { m_helpAnchorOpener = std::move(opener); }
    /// The opener of every step that was given none; the program sets it once at start.
    static void setDefaultHelpAnchorOpener(HelpAnchorOpener opener);

    /// Called each time the step comes into view; the first time it fills the controls.
    virtual void viewWillAppear();
    bool isInitialized() const { return m_initialized; }

    /// The checks this step has fields for, which are those the continue button asks for.
    Errors checks() const;
    /// Puts the hint of each error this step has a field for on that field.
    virtual void showErrors(const Errors &errors);
    void hideErrors();

    /// The continue (or save) button: checks the step's fields and moves on only when they pass.
    void continueAction();
    /// Runs `willCancel`, then closes the editor's window.
    void cancel();
    void helpAction();

    /// Opens the IBAN conversion as a sheet of the step's window, filled with the former
    /// edition's clearing and account numbers; its IBAN goes to `applyConvertedIBAN()`.
    void showIBANConversion() override;

protected:
    /// The control that shows \a error, with the hint text of \a key.
    void registerErrorField(Error error, ErrorDisplayable *control, const QString &key);
    /// As above, with a hint text made when the error is shown.
    void registerErrorField(Error error, ErrorDisplayable *control,
                            std::function<QString()> hintText);
    const DebitAccountValidator &validator() const { return m_validator; }
    /// Where the step's boxes of fields go: a part that scrolls when the window is too small for
    /// it or a reason shown makes it grow, above the buttons, which stay in sight.
    QVBoxLayout *fieldsLayout();
    /// Puts the step's row of buttons below its fields.
    void addButtonRow(QLayout *row);

    /// The step's last changes to the model once its fields passed.
    virtual void finishStep() {}
    /// Connects the controls to the current model.
    virtual void bindModel() {}
    /// Brings the controls up to date; the first appearance runs it.
    virtual void updateControls() {}
    virtual void prepareFirstAppearance() {}

    /// Runs \a ended when the user leaves \a field after changing its text; leaving it
    /// untouched records nothing to undo.
    void whenEdited(QLineEdit *field, std::function<void()> ended);
    /// Shows \a text in a small popup below \a anchor.
    void showInfo(const QString &text, QWidget *anchor);
    /// Shows the IBAN hint below \a anchor, with \a additionalText as its extra line.
    void showIBANHint(const QString &additionalText, QWidget *anchor);
    /// Takes the IBAN the conversion sheet gives.
    virtual void applyConvertedIBAN(const QString &iban) { Q_UNUSED(iban); }

    void keyPressEvent(QKeyEvent *event) override;

private:
    QVBoxLayout *m_fieldsLayout = nullptr;
    struct ErrorField {
        std::function<void()> show;
        std::function<void()> hide;
    };

    QPointer<DebitAccountViewModel> m_model;
    std::function<void()> m_completion = [] {};
    std::function<void()> m_willCancel = [] {};
    HelpAnchorOpener m_helpAnchorOpener;
    DebitAccountValidator m_validator;
    std::map<Error, ErrorField> m_errorFields;
    bool m_initialized = false;
};

} // namespace tarnwick
