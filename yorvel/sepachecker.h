#pragma once

#include "capabilities.h"
#include "yorvel_export.h"

#include <QDateTime>
#include <QString>
#include <QTimeZone>

#include <cstdint>
#include <optional>

namespace yorvel {

class Recipient;

/// Tells for an international bank payment whether each SEPA condition holds and whether all do:
/// "EUR", a clearing text of 8 or 11 characters, due at least one calendar day after today, an
/// IBAN as beneficiary account, charges code 2 and a BIC chosen. Each setter recomputes only
/// when its value changes. Today is `Clock::now()` in the checker's time zone.
class YORVEL_EXPORT SepaChecker : public SepaPayment {
public:
    /// No values, every flag off; days are counted in the system's time zone.
    SepaChecker();
    /// Takes the payment's due date, currency, clearing text, charges code, beneficiary account
    /// and BIC flag, in this order.
    explicit SepaChecker(const SepaPayment &payment,
                         const QTimeZone &timeZone = QTimeZone::systemTimeZone());

    /// Takes currency, clearing text, beneficiary account and BIC flag from exactly a
    /// `BankInternationalRecipient`; any other recipient, or none, changes nothing.
    void updateWithRecipient(const Recipient *recipient);
    void updateIsSepa();

    std::optional<QString> currency() const override { return m_currency; }
    void setCurrency(const std::optional<QString> &currency) override;
    std::optional<QString> recipientClearingString() const override
    {
        return m_recipientClearingString;
    }
    void setRecipientClearingString(const std::optional<QString> &clearing) override;
    std::optional<QDateTime> dueDate() const override { return m_dueDate; }
    /// Replacing a date by none leaves the due date not OK.
    void setDueDate(const std::optional<QDateTime> &date) override;
    AccountIdPointer beneficiaryAccountId() const override { return m_beneficiaryAccountId; }
    /// The same object again changes nothing.
    void setBeneficiaryAccountId(const AccountIdPointer &account) override;
    std::uint32_t taxCode() const override { return m_taxCode; }
    void setTaxCode(std::uint32_t taxCode) override;
    std::int64_t bicSelected() const { return m_bicSelected; }
    void setBicSelected(std::int64_t selected);
    /// Stored only; it takes no part in the result.
    bool isBIC() const override { return m_isBIC; }
    void setIsBIC(bool isBIC) override { m_isBIC = isBIC; }

    QTimeZone timeZone() const { return m_timeZone; }
    void setTimeZone(const QTimeZone &zone) { m_timeZone = zone; }

    bool currencyOk() const { return m_currencyOk; }
    void setCurrencyOk(bool ok) { m_currencyOk = ok; }
    bool recipientClearingStringOk() const { return m_recipientClearingStringOk; }
    void setRecipientClearingStringOk(bool ok) { m_recipientClearingStringOk = ok; }
    bool dueDateOk() const { return m_dueDateOk; }
    void setDueDateOk(bool ok) { m_dueDateOk = ok; }
    bool beneficiaryAccountIdOk() const { return m_beneficiaryAccountIdOk; }
    void setBeneficiaryAccountIdOk(bool ok) { m_beneficiaryAccountIdOk = ok; }
    bool taxCodeOk() const { return m_taxCodeOk; }
    void setTaxCodeOk(bool ok) { m_taxCodeOk = ok; }
    bool isSepa() const { return m_isSepa; }
    void setIsSepa(bool isSepa) { m_isSepa = isSepa; }

private:
    QTimeZone m_timeZone;
    std::optional<QString> m_currency;
    std::optional<QString> m_recipientClearingString;
    std::optional<QDateTime> m_dueDate;
    AccountIdPointer m_beneficiaryAccountId;
    std::uint32_t m_taxCode = 0;
    std::int64_t m_bicSelected = 0;
    bool m_isBIC = false;
    bool m_currencyOk = false;
    bool m_recipientClearingStringOk = false;
    bool m_dueDateOk = false;
    bool m_beneficiaryAccountIdOk = false;
    bool m_taxCodeOk = false;
    bool m_isSepa = false;
};

} // namespace yorvel
