/*
 * Keeps the values of an international payment beside one flag per SEPA condition and combines
 * them into m_isSepa. The constructor and updateWithRecipient pass values through the setters; a
 * setter that sees a new value stores it and calls updateIsSepa. A setter skipped at the start
 * leaves a correct state, because the default values fail their conditions and the flags begin as
 * false.
 */
#include "sepachecker.h"

#include "recipientkinds.h"

#include <platform/clock.h>

using namespace Qt::StringLiterals;

namespace yorvel {

SepaChecker::SepaChecker()
    : m_timeZone(QTimeZone::systemTimeZone())
{}

SepaChecker::SepaChecker(const SepaPayment &payment, const QTimeZone &timeZone)
    : m_timeZone(timeZone)
{
    setDueDate(payment.dueDate());
    setCurrency(payment.currency());
    setRecipientClearingString(payment.recipientClearingString());
    setTaxCode(payment.taxCode());
    setBeneficiaryAccountId(payment.beneficiaryAccountId());
    // The payment's BIC flag goes into m_bicSelected, which the result uses; m_isBIC is not
    // touched.
    setBicSelected(payment.isBIC() ? 1 : 0);
}

void SepaChecker::updateWithRecipient(const Recipient *recipient)
{
    // The exact class name is tested first, as the reference cast below throws std::bad_cast on an
    // unrelated type. Due date and charges code keep their values.
    if (!recipient || recipient->className() != u"BankInternationalRecipient")
        return;
    const auto &bank = dynamic_cast<const BankInternationalRecipient &>(*recipient);
    setCurrency(bank.currency());
    setRecipientClearingString(bank.recipientClearingString());
    setBeneficiaryAccountId(bank.beneficiaryAccountId());
    setBicSelected(bank.isBIC() ? 1 : 0);
}

// The public flag setters such as setCurrencyOk store without recomputing, so a caller that uses
// them has to call this afterwards.
void SepaChecker::updateIsSepa()
{
    m_isSepa = m_dueDateOk && m_currencyOk && m_recipientClearingStringOk &&
               m_beneficiaryAccountIdOk && m_bicSelected == 1 && m_taxCodeOk;
}

void SepaChecker::setCurrency(const std::optional<QString> &currency)
{
    if (currency == m_currency)
        return;
    m_currency = currency;
    m_currencyOk = m_currency && *m_currency == u"EUR";
    updateIsSepa();
}

void SepaChecker::setRecipientClearingString(const std::optional<QString> &clearing)
{
    if (clearing == m_recipientClearingString)
        return;
    m_recipientClearingString = clearing;
    m_recipientClearingStringOk = clearing && (clearing->size() == 8 || clearing->size() == 11);
    updateIsSepa();
}

void SepaChecker::setDueDate(const std::optional<QDateTime> &date)
{
    if (date == m_dueDate)
        return;
    m_dueDate = date;
    if (m_dueDate) {
        const QDate today = tarnwick::platform::Clock::now().toTimeZone(m_timeZone).date();
        const QDate due = m_dueDate->toTimeZone(m_timeZone).date();
        // Calendar days count, not hours: at 23:30 a due time of 00:30 the next day gives 1 and
        // passes, while a later time today gives 0.
        m_dueDateOk = today.daysTo(due) >= 1;
    } else {
        // No date is no execution date at all.
        m_dueDateOk = false;
    }
    updateIsSepa();
}

void SepaChecker::setBeneficiaryAccountId(const AccountIdPointer &account)
{
    if (account == m_beneficiaryAccountId)
        return;
    m_beneficiaryAccountId = account;
    m_beneficiaryAccountIdOk = account && account->isIBAN();
    updateIsSepa();
}

void SepaChecker::setTaxCode(std::uint32_t taxCode)
{
    if (taxCode == m_taxCode)
        return;
    m_taxCode = taxCode;
    m_taxCodeOk = taxCode == 2;
    updateIsSepa();
}

void SepaChecker::setBicSelected(std::int64_t selected)
{
    if (selected == m_bicSelected)
        return;
    m_bicSelected = selected;
    updateIsSepa();
}

} // namespace yorvel
