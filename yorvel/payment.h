#pragma once

#include "address.h"
#include "bkrecord.h"
#include "bkstringlist.h"
#include "capabilities.h"
#include "yorvel_export.h"

#include <platform/decimal.h>
#include <platform/expected.h>

#include <QDateTime>
#include <QString>
#include <QStringList>

#include <compare>
#include <cstdint>
#include <memory>
#include <optional>

namespace yorvel {

class DebitAccount;
class Recipient;

/// The base of every payment kind of the former edition, records of the table "QZPayments".
/// Account identifiers are shared between copies; nothing changes them once they are set.
class YORVEL_EXPORT Payment : public BKRecord,
                              public BasePayment,
                              public HasBeneficiaryAccountID,
                              public QZRecordValidation {
public:
    /// What a payment refuses to do; `text()` is the message, the operation's name filled in.
    struct Error {
        enum class Code {
            transactionTypeNotImplemented,
            recipientRecordNotImplemented,
            accountingTextTemplateIsNil,
            invalidRecipientClass,
        };
        Code code = Code::transactionTypeNotImplemented;
        /// "-[EZAG32Payment setRecipientRecord:]"
        QString method;
        QString text() const;
        friend bool operator==(const Error &, const Error &) = default;
    };

    /// Every value absent, every flag off.
    Payment() = default;
    Payment(const Payment &other) = default;

    std::shared_ptr<BKRecord> copy() const override;
    QString className() const override;
    QStringList superclassNames() const override;
    BKFieldValue valueForField(BKField field) const override;
    void decode(tarnwick::platform::KeyedDecoder &decoder) override;
    void encode(tarnwick::platform::KeyedEncoder &encoder) const override;
    /// No payment validates itself: "-isValid not implemented.".
    tarnwick::platform::Expected<bool, BKRecord::Error> isValid() const override;

    /// The kind's code in its file format.
    virtual tarnwick::platform::Expected<QString, Error> transactionType() const;
    /// The name of the saved-recipient class that serves as the kind's template; "" for none.
    virtual QString templateClassName() const;

    AccountIdPointer beneficiaryAccountID() const override { return m_beneficiaryAccountId; }
    virtual std::optional<QString> recipientAccountIdString() const;
    std::optional<QString> beneficiaryAccountIdString() const;
    virtual std::optional<QString> referenceNumberString() const;
    /// The beneficiary's name with a beneficiary, else the recipient's.
    std::optional<QString> recipientName() const;
    /// The message lines joined by line breaks; "" without a message.
    QString messageString() const;
    /// The application's text for "Message".
    virtual QString messageLabel() const;
    std::shared_ptr<DebitAccount> debitAccount() const;
    QString debitAccountId() const;
    QString debitAccountTitle() const;
    QString accountingDebitId() const;
    /// 1 while the payment is in an order, else 0.
    std::uint32_t status() const { return m_payInstructionKey ? 1 : 0; }
    /// "#######.00" without grouping: 1234.5 gives "1234.50", 0.5 gives ".50".
    std::optional<QString> amountText() const;
    QString searchString() const;

    /// Due date, then currency, then recipient account text.
    std::weak_ordering orderForPrinting(const Payment &other) const;
    static std::weak_ordering orderForPrintingRecords(const BKRecord &left, const BKRecord &right);

    /// Texts 8 to 13 of an import line; nothing for a line of fewer than 14 texts.
    static std::optional<Address> recipientAddressWithImportFields(const QStringList &fields);
    /// Texts 15 to 20 of an import line; nothing for a line of fewer than 21 texts.
    static std::optional<Address> beneficiaryAddressWithImportFields(const QStringList &fields);

    /// A new saved recipient of the kind's template class, filled from the payment.
    tarnwick::platform::Expected<std::shared_ptr<Recipient>, Error> recipientRecord() const;
    /// Takes over the saved recipient's values; a kind with a template refuses any other class
    /// and then changes nothing.
    tarnwick::platform::Expected<void, Error> setRecipientRecord(const Recipient &recipient);
    /// Writes the payment's values into the saved recipient; refused without a booking-text
    /// template, before anything is written.
    tarnwick::platform::Expected<void, Error> fillRecipientRecord(Recipient &recipient) const;

    std::optional<std::int64_t> debitAccountKey() const { return m_debitAccountKey; }
    void setDebitAccountKey(std::optional<std::int64_t> key) { m_debitAccountKey = key; }
    std::optional<std::int64_t> payInstructionKey() const { return m_payInstructionKey; }
    void setPayInstructionKey(std::optional<std::int64_t> key) { m_payInstructionKey = key; }
    std::optional<Address> recipientAddress() const override { return m_recipientAddress; }
    void setRecipientAddress(const std::optional<Address> &address) override
    {
        m_recipientAddress = address;
    }
    AccountIdPointer recipientAccountId() const { return m_recipientAccountId; }
    void setRecipientAccountId(const AccountIdPointer &account) { m_recipientAccountId = account; }
    bool hasBeneficiary() const override { return m_hasBeneficiary; }
    void setHasBeneficiary(bool hasBeneficiary) override { m_hasBeneficiary = hasBeneficiary; }
    std::optional<Address> beneficiaryAddress() const override { return m_beneficiaryAddress; }
    void setBeneficiaryAddress(const std::optional<Address> &address) override
    {
        m_beneficiaryAddress = address;
    }
    AccountIdPointer beneficiaryAccountId() const { return m_beneficiaryAccountId; }
    void setBeneficiaryAccountId(const AccountIdPointer &account)
    {
        m_beneficiaryAccountId = account;
    }
    std::optional<tarnwick::platform::Decimal> amount() const override { return m_amount; }
    void setAmount(const std::optional<tarnwick::platform::Decimal> &amount) override
    {
        m_amount = amount;
    }
    std::optional<QString> currency() const override { return m_currency; }
    void setCurrency(const std::optional<QString> &currency) override { m_currency = currency; }
    std::optional<BKStringList> message() const { return m_message; }
    void setMessage(const std::optional<BKStringList> &message) { m_message = message; }
    std::optional<QDateTime> dueDate() const { return m_dueDate; }
    void setDueDate(const std::optional<QDateTime> &date) { m_dueDate = date; }
    std::optional<QString> accountingText() const override { return m_accountingText; }
    void setAccountingText(const std::optional<QString> &text) override { m_accountingText = text; }
    std::optional<QString> accountingTextTemplate() const { return m_accountingTextTemplate; }
    void setAccountingTextTemplate(const std::optional<QString> &text)
    {
        m_accountingTextTemplate = text;
    }
    std::optional<QString> accountingCreditId() const override { return m_accountingCreditId; }
    void setAccountingCreditId(const std::optional<QString> &creditId) override
    {
        m_accountingCreditId = creditId;
    }
    bool isSalaryPayment() const override { return m_isSalaryPayment; }
    void setIsSalaryPayment(bool salary) override { m_isSalaryPayment = salary; }
    std::optional<std::int64_t> transactionSequence() const { return m_transactionSequence; }
    void setTransactionSequence(std::optional<std::int64_t> sequence)
    {
        m_transactionSequence = sequence;
    }
    bool inArchive() const { return m_inArchive; }
    void setInArchive(bool inArchive) { m_inArchive = inArchive; }
    /// Nothing sets the print texts; they are always absent.
    std::optional<QString> recipientPrintString() const { return std::nullopt; }
    std::optional<QString> beneficiaryPrintString() const { return std::nullopt; }

    QString description() const override;

protected:
    /// A new, empty saved recipient of the template class; none for a kind without template.
    virtual std::shared_ptr<Recipient> newTemplate() const;
    /// The kind's own part of `setRecipientRecord`, after the class check and the shared values.
    virtual void takeOverRecipientFields(const Recipient &recipient);
    /// The kind's own part of `fillRecipientRecord`, after the shared values.
    virtual void writeRecipientFields(Recipient &recipient) const;

private:
    std::optional<std::int64_t> m_debitAccountKey;
    std::optional<std::int64_t> m_payInstructionKey;
    std::optional<Address> m_recipientAddress;
    AccountIdPointer m_recipientAccountId;
    bool m_hasBeneficiary = false;
    std::optional<Address> m_beneficiaryAddress;
    AccountIdPointer m_beneficiaryAccountId;
    std::optional<tarnwick::platform::Decimal> m_amount;
    std::optional<QString> m_currency;
    std::optional<BKStringList> m_message;
    std::optional<QDateTime> m_dueDate;
    std::optional<QString> m_accountingText;
    std::optional<QString> m_accountingTextTemplate;
    std::optional<QString> m_accountingCreditId;
    bool m_isSalaryPayment = false;
    std::optional<std::int64_t> m_transactionSequence;
    bool m_inArchive = false;
};

} // namespace yorvel
