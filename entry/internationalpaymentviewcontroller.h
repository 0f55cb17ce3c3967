#pragma once

#include "paymenttypeviewcontroller.h"

#include <ui/errorpopupbutton.h>
#include <ui/errortextfield.h>

#include <QList>
#include <QPair>
#include <QStringList>

#include <memory>
#include <optional>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace tarnwick {

class SEPAViewModelChecker;

/// The form of a payment abroad: the creditor and its bank, the bank by BIC or by its
/// identification and address, both countries, who bears the charges, the urgent flag and a
/// message of three lines; it says whether the payment can go as a SEPA payment.
class InternationalPaymentViewController final : public PaymentTypeViewController {
    Q_OBJECT

public:
    explicit InternationalPaymentViewController(QWidget *parent = nullptr);
    ~InternationalPaymentViewController() override;

    QCheckBox *isUrgentCheckbox() const { return m_isUrgentCheckbox; }
    QLineEdit *messageField(int line) const { return messageFields().at(line); }
    ErrorTextField *bicField() const { return m_bicField; }
    QLabel *bicTitleField() const { return m_bicTitleField; }
    QComboBox *popupButton() const { return m_popupButton; }
    QComboBox *identificationPopUp() const { return m_identificationPopUp; }
    ErrorPopUpButton *creditorCountryPopup() const { return m_creditorCountryPopup; }
    ErrorPopUpButton *creditorAgentCountryPopup() const { return m_creditorAgentCountryPopup; }
    QLabel *sepaLabel() const { return m_sepaLabel; }
    /// Opens the sheet that tells which SEPA conditions the payment meets.
    QPushButton *sepaInfoButton() const { return m_sepaInfoButton; }

    QWidget *lastKeyView() const override;
    void clearErrors() override;
    void showError(PaymentValidator::Error error) override;

    /// BIC (index 0), bank identification (index 1) or, from index 2, the national clearing
    /// system of `ClearingSystem::all()` at index - 2, which makes the bank's country the
    /// system's; undoable, and clears the bank's data.
    void setIdentification(int index, bool selectPopup);
    /// The charges of the fee popup's entry at \a index; undoable.
    void setFee(int index, bool selectPopup);
    /// The bank's country; undoable.
    void setCountry(const QString &code, bool selectPopup);
    /// The creditor's country; undoable.
    void setCreditorCountry(const QString &code, bool selectPopup);

    /// Offers the charges the account, the country and the currency allow; true when the
    /// model's had to change.
    bool reloadFees();
    /// Enables the urgent flag where it is allowed; true when a set flag had to go.
    bool reloadUrgency();
    /// Offers the countries the account may pay to; true when the bank's had to change.
    bool reloadCountries();

protected:
    void bind(PaymentViewModel &model) override;
    void update(PaymentViewModel &model) override;

private:
    void firstNumberDidEndEditing();
    void updateIdentification();
    void reloadPaymentOptions(bool showAlert);
    void updateSEPAIndicator();
    void updateFeesHint();
    /// The identification item the model's bank stands for.
    int identificationIndex() const;
    /// A national bank number as its system writes it, once typed.
    void bankIdentificationDidEndEditing();
    void selectCountry(QComboBox *popup, const QString &code);
    /// The item of \a popup for the country \a code; -1 for none.
    static int countryIndex(const QComboBox *popup, const QString &code);
    /// Shows a country nobody chose as a save would store it: the one the postal directory lists
    /// the address under, else none.
    void showUnchosenCountries();
    bool isPostFinanceAccount() const;

    QCheckBox *m_isUrgentCheckbox = nullptr;
    ErrorTextField *m_bicField = nullptr;
    QLabel *m_bicTitleField = nullptr;
    ErrorPopUpButton *m_popupButton = nullptr;
    QComboBox *m_identificationPopUp = nullptr;
    ErrorPopUpButton *m_creditorCountryPopup = nullptr;
    ErrorPopUpButton *m_creditorAgentCountryPopup = nullptr;
    QLabel *m_sepaImageView = nullptr;
    QLabel *m_sepaLabel = nullptr;
    QPushButton *m_sepaInfoButton = nullptr;
    /// Owner of the observations of one configuration, replaced at the next.
    QObject *m_observers = nullptr;
    std::unique_ptr<SEPAViewModelChecker> m_sepaChecker;
    QList<QPair<QString, QString>> m_countries;
    QList<qint32> m_fees;
    /// What the fee popup says of the charges the account may choose, beside the SEPA hint.
    std::optional<Hint> m_feesHint;
};

} // namespace tarnwick
