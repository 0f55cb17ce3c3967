#pragma once

#include "address.h"
#include "bkrecord.h"
#include "capabilities.h"
#include "yorvel_export.h"

#include <platform/decimal.h>
#include <platform/expected.h>

#include <QString>

#include <compare>
#include <memory>
#include <optional>

namespace yorvel {

/// The base of the saved recipients (payment templates) of the former edition, records of the
/// table "QZRecipients". Each payment kind has one recipient kind as its template.
class YORVEL_EXPORT Recipient : public BKRecord, public QZRecordValidation, public BasePayment {
public:
    /// What a recipient refuses to do; `text()` is the message, the operation's name filled in.
    struct Error {
        enum class Code { recipientClassDoesNotMatch, viewClassNotImplemented };
        Code code = Code::recipientClassDoesNotMatch;
        QString method;
        QString text() const;
        friend bool operator==(const Error &, const Error &) = default;
    };

    /// The defaults: empty title, texts and addresses, amount zero, currency "CHF".
    Recipient();
    /// The source's record values (key, active flag, dates, users, document) and its values
    /// where its class has them; the defaults otherwise.
    explicit Recipient(const Recipient *source);
    Recipient(const Recipient &other) = default;

    static std::shared_ptr<Recipient> recipientWithRecipient(const Recipient *source);

    std::shared_ptr<BKRecord> copy() const override;
    QString className() const override;
    QStringList superclassNames() const override;
    void decode(tarnwick::platform::KeyedDecoder &decoder) override;
    void encode(tarnwick::platform::KeyedEncoder &encoder) const override;

    /// Checks the addresses; the error text says which is not valid.
    tarnwick::platform::Expected<bool, BKRecord::Error> isValid() const override;
    /// Same class, same recipient address, beneficiary flag and salary flag, and with a
    /// beneficiary the same beneficiary address.
    virtual bool isEqualToRecipient(const Recipient &other) const;
    /// Same class and the same recipient name.
    virtual bool matchesRecipient(const Recipient &other) const;
    /// Writes the values into a recipient of the same class; any other class is refused before
    /// anything is written.
    tarnwick::platform::Expected<void, Error> copyDataToRecipient(Recipient &target) const;
    /// No recipient has a view of its own: always "Recipient: -viewClass not implemented.".
    tarnwick::platform::Expected<QString, Error> viewClass() const;

    /// The title, or the beneficiary's (with a beneficiary) or recipient's name.
    std::optional<QString> displayName() const;
    std::optional<QString> displayPostCode() const;
    std::optional<QString> displayTown() const;
    /// "" here; the kinds with an account answer its text.
    virtual std::optional<QString> displayAccountId() const;
    static std::weak_ordering orderByName(const BKRecord &left, const BKRecord &right);
    static std::weak_ordering orderByDisplayName(const BKRecord &left, const BKRecord &right);
    static std::weak_ordering orderByDisplayPostCode(const BKRecord &left, const BKRecord &right);
    static std::weak_ordering orderByDisplayTown(const BKRecord &left, const BKRecord &right);
    static std::weak_ordering orderByDisplayAccountId(const BKRecord &left, const BKRecord &right);

    std::optional<QString> title() const { return m_title; }
    void setTitle(const std::optional<QString> &title) { m_title = title; }
    std::optional<Address> recipientAddress() const override { return m_recipientAddress; }
    void setRecipientAddress(const std::optional<Address> &address) override
    {
        m_recipientAddress = address;
    }
    std::optional<Address> beneficiaryAddress() const override { return m_beneficiaryAddress; }
    void setBeneficiaryAddress(const std::optional<Address> &address) override
    {
        m_beneficiaryAddress = address;
    }
    bool hasBeneficiary() const override { return m_hasBeneficiary; }
    void setHasBeneficiary(bool hasBeneficiary) override { m_hasBeneficiary = hasBeneficiary; }
    std::optional<tarnwick::platform::Decimal> amount() const override { return m_amount; }
    void setAmount(const std::optional<tarnwick::platform::Decimal> &amount) override
    {
        m_amount = amount;
    }
    std::optional<QString> currency() const override { return m_currency; }
    void setCurrency(const std::optional<QString> &currency) override { m_currency = currency; }
    std::optional<QString> accountingText() const override { return m_accountingText; }
    void setAccountingText(const std::optional<QString> &text) override { m_accountingText = text; }
    std::optional<QString> accountingCreditId() const override { return m_accountingCreditId; }
    void setAccountingCreditId(const std::optional<QString> &creditId) override
    {
        m_accountingCreditId = creditId;
    }
    bool salaryPayment() const { return m_salaryPayment; }
    void setSalaryPayment(bool salary) { m_salaryPayment = salary; }
    bool isSalaryPayment() const override { return m_salaryPayment; }
    void setIsSalaryPayment(bool salary) override { m_salaryPayment = salary; }

    QString description() const override;

protected:
    /// The kind's own values into a target of the same class.
    virtual void copyKindData(Recipient &target) const;
    /// The checks shared by most kinds; writes the error text.
    bool recipientCheck() const;
    /// The equality test of the base, without the class test.
    bool recipientTest(const Recipient &other) const;

private:
    std::optional<QString> m_title;
    std::optional<Address> m_recipientAddress;
    std::optional<Address> m_beneficiaryAddress;
    bool m_hasBeneficiary = false;
    std::optional<tarnwick::platform::Decimal> m_amount;
    std::optional<QString> m_currency;
    std::optional<QString> m_accountingText;
    std::optional<QString> m_accountingCreditId;
    bool m_salaryPayment = false;
};

} // namespace yorvel
