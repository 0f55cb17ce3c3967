#pragma once

#include <accounts/debitaccountvalidator.h>

#include <QDialog>

#include <functional>

class QComboBox;
class QPushButton;

namespace tarnwick {

class DebitAccountViewModel;
class ErrorPopUpButton;
class ErrorTextField;

/// The account editor of the wizard's account review: the fields the account checks look at,
/// in a sheet over the review. Continue runs the checks and writes the fields into the model;
/// the sheet closes only once every check passes.
class LoadOldAccountEditor final : public QDialog {
    Q_OBJECT
public:
    LoadOldAccountEditor(DebitAccountViewModel &model, QWidget *parent = nullptr);

    /// Opens the editor as a sheet over `window`; `completion` runs once the checks passed.
    static void edit(QWidget *window, DebitAccountViewModel &model,
                     const DebitAccountValidator::Errors &errors, std::function<void()> completion);

    /// Marks the fields of the failed checks and clears the others.
    void showErrors(const DebitAccountValidator::Errors &errors);
    /// Writes the fields into the model and checks it; accepts when nothing fails.
    void saveAndCheck();

    ErrorTextField *nameField() const { return m_name; }
    ErrorTextField *numberField() const { return m_number; }
    ErrorTextField *feeNumberField() const { return m_feeNumber; }
    ErrorTextField *addressNameField() const { return m_addressName; }
    ErrorTextField *streetField() const { return m_street; }
    ErrorTextField *buildingNoField() const { return m_buildingNo; }
    ErrorTextField *postalCodeField() const { return m_postalCode; }
    ErrorTextField *cityField() const { return m_city; }
    ErrorPopUpButton *formatButton() const { return m_format; }
    ErrorTextField *fileTemplateField() const { return m_fileTemplate; }
    ErrorTextField *storageField() const { return m_storage; }
    QPushButton *saveButton() const { return m_saveButton; }
    QPushButton *cancelButton() const { return m_cancelButton; }

private:
    void load();
    void chooseStorage();

    DebitAccountViewModel &m_model;
    ErrorTextField *m_name;
    ErrorTextField *m_number;
    ErrorTextField *m_feeNumber;
    ErrorTextField *m_addressName;
    ErrorTextField *m_street;
    ErrorTextField *m_buildingNo;
    ErrorTextField *m_postalCode;
    ErrorTextField *m_city;
    ErrorPopUpButton *m_format;
    ErrorTextField *m_fileTemplate;
    ErrorTextField *m_storage;
    QPushButton *m_storageButton;
    QPushButton *m_saveButton;
    QPushButton *m_cancelButton;
};

} // namespace tarnwick
