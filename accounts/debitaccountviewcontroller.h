#pragma once

#include "baseaccountviewcontroller.h"
#include "debitaccountibandelegate.h"
#include "owncontact.h"

class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace tarnwick {

class CitiesAutocompletion;
class ErrorTextField;

/// Chooses an application (a desktop entry or a program) starting in a folder; empty when the
/// user cancels.
using ApplicationChooser = std::function<QString(QWidget *parent, const QString &folder)>;

/// The first step of the debit-account editor: the account's name, its IBAN with the bank found
/// for it, its currency, the holder's address, the e-banking address with its browser and the
/// accounting number.
class DebitAccountViewController final : public BaseAccountViewController,
                                         public DebitAccountIBANDelegateCallbacks {
    Q_OBJECT
public:
    explicit DebitAccountViewController(QWidget *parent = nullptr);

    /// Whether the first appearance fills the holder's address from the user's own card.
    bool shouldFetchFromContacts() const { return m_shouldFetchFromContacts; }
    void setShouldFetchFromContacts(bool fetch) { m_shouldFetchFromContacts = fetch; }
    void setOwnContactProvider(OwnContactProvider provider) { m_contacts = std::move(provider); }
    void setApplicationChooser(ApplicationChooser chooser) { m_chooser = std::move(chooser); }

    void showErrors(const Errors &errors) override;

    /// Undoable changes of the values the model records no undo for; \a updateControl also
    /// shows the value (as undo and redo do).
    void setNumber(const QString &number, bool updateControl);
    void setCurrency(const QString &currency, bool updateControl);
    void setBrowser(const QString &path, bool updateControl);

    void clearBankName() override;
    bool shouldLookUpBank() override { return true; }
    void showBankName(const QString &name, bool isPostFinance) override;
    void showInvalidNumber(const DebitAccountIBANValidator::Error &error) override;

protected:
    void finishStep() override;
    void bindModel() override;
    void updateControls() override;
    void prepareFirstAppearance() override;
    void applyConvertedIBAN(const QString &iban) override;

public:
    /// Completes the town from the postal code, as the payment forms do.
    CitiesAutocompletion *citiesAutocompletion() const { return m_citiesAutocompletion; }
    /// Puts a town chosen by the completion into the address.
    void didSelectCity(const QString &town);

private:
    void createFields();
    QGroupBox *createAccountBox();
    QGroupBox *createAddressBox();
    QGroupBox *createBankingBox();
    void createButtons();
    /// Shows the account number's mark in words below it, or nothing when it has none.
    void updateNumberReason();
    void registerUndo(std::function<void()> undo);
    void reloadBrowsers();
    /// Shows the account's browser in the popup, with an item of its own when it is none of
    /// the offered ones.
    void selectModelBrowser();
    void browserChosen();
    void fillAddressFromContacts();
    QString formerDataText() const;

    DebitAccountIBANDelegate *m_ibanDelegate = nullptr;
    CitiesAutocompletion *m_citiesAutocompletion = nullptr;
    ErrorTextField *m_nameField = nullptr;
    ErrorTextField *m_accountNumberField = nullptr;
    QLabel *m_bankNameField = nullptr;
    QLabel *m_numberReasonLabel = nullptr;
    QComboBox *m_currencyPopUp = nullptr;
    ErrorTextField *m_addressNameField = nullptr;
    QLineEdit *m_addressFirstLineField = nullptr;
    QLineEdit *m_addressBuildingNoField = nullptr;
    ErrorTextField *m_addressZIPField = nullptr;
    ErrorTextField *m_addressTownField = nullptr;
    QLineEdit *m_loginURLField = nullptr;
    QLineEdit *m_accountingNumberField = nullptr;
    QComboBox *m_browserButton = nullptr;
    QPushButton *m_infoNumberButton = nullptr;
    QPushButton *m_continueButton = nullptr;

    bool m_shouldFetchFromContacts = false;
    OwnContactProvider m_contacts = loginOwnContact;
    ApplicationChooser m_chooser;
};

} // namespace tarnwick
