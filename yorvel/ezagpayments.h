/*
 * Models EZAG orders as a class tree: EZAGPayment adds fields shared by all the kinds to Payment,
 * and one class per transaction type adds its own. Most kinds also implement small interfaces such
 * as HasTaxCode or ESRPayment, through which a caller can reach a field without knowing the
 * concrete kind. A concrete kind reports its own name, bases and type, and must override copy(),
 * because an inherited one would make an object of another class. Fields start out absent, zero or
 * false until a setter, decode() or a recipient template fills them.
 */
#pragma once

#include "payment.h"
#include "yorvel_export.h"

#include <QVariantMap>

namespace yorvel {

// The payments of the postal payment-order format EZAG. The class tree is the archives' and the
// importer tests kinds with their bases, so it is kept exactly.

/// The base of the EZAG kinds.
class YORVEL_EXPORT EZAGPayment : public Payment {
public:
    // Has to be requested, since declaring the copy constructor below removes the implicit default
    // constructor.
    EZAGPayment() = default;
    // Copies member by member; copy() in the concrete kinds builds on it. Declaring it also leaves
    // the class without an implicit move constructor, so moving a payment copies it.
    EZAGPayment(const EZAGPayment &) = default;

    // The name and the list of bases describe the class at run time. A new kind must override
    // both, or it would pass for its base.
    QString className() const override;
    QStringList superclassNames() const override;
    // An override calls the version of its direct base first, so that the shared fields are read
    // as well. The same holds for encode().
    void decode(tarnwick::platform::KeyedDecoder &decoder) override;
    void encode(tarnwick::platform::KeyedEncoder &encoder) const override;

    /// "".
    QString recordControlSection() const { return {}; }
    /// Due date, then currency.
    std::weak_ordering exportSortCompare(const Payment &other) const;
    /// Nothing sets the header; it is always absent.
    std::optional<QString> header() const { return std::nullopt; }

    // May be null, so test it before use.
    AccountIdPointer taxAccountId() const { return m_taxAccountId; }
    void setTaxAccountId(const AccountIdPointer &account) { m_taxAccountId = account; }
    // Nullopt and 0 differ: description() prints "(null)" for the first and "0" for the second.
    std::optional<std::int64_t> jobNumber() const { return m_jobNumber; }
    void setJobNumber(std::optional<std::int64_t> number) { m_jobNumber = number; }
    // A separate field from the currency() of the payment, which is the one that decides the
    // export order.
    std::optional<QString> senderCurrency() const { return m_senderCurrency; }
    void setSenderCurrency(const std::optional<QString> &currency) { m_senderCurrency = currency; }
    std::optional<QString> countryCode() const { return m_countryCode; }
    void setCountryCode(const std::optional<QString> &code) { m_countryCode = code; }

    QString description() const override;

private:
    // These four members are written to the archive by encode(). A further member needs a key in
    // both decode() and encode(), and a line in description() if it is to be printed.
    AccountIdPointer m_taxAccountId;
    std::optional<std::int64_t> m_jobNumber;
    std::optional<QString> m_senderCurrency;
    std::optional<QString> m_countryCode;
};

/// The charges code of the EZAG kinds: 2 is stored as 1.
YORVEL_EXPORT std::uint32_t ezagTaxCode(std::uint32_t taxCode);

/// Red payment slip.
class YORVEL_EXPORT EZAG22Payment : public EZAGPayment,
                                    public virtual ESPayment,
                                    public virtual HasClearingID {
public:
    EZAG22Payment() = default;
    EZAG22Payment(const EZAG22Payment &) = default;
    // Returns the base pointer type, but the object behind it is an EZAG22Payment.
    std::shared_ptr<BKRecord> copy() const override;
    QString className() const override;
    QStringList superclassNames() const override;
    void decode(tarnwick::platform::KeyedDecoder &decoder) override;
    void encode(tarnwick::platform::KeyedEncoder &encoder) const override;
    tarnwick::platform::Expected<QString, Error> transactionType() const override;
    QString templateClassName() const override;
    std::optional<QString> referenceNumberString() const override;
    // The text form of recipientClearingId(), read from the same member, so the two cannot
    // disagree.
    std::optional<QString> clearingIDString() const override;

    // Returns a copy, so changing the result does not change the payment; use the setter for that.
    std::optional<ClearingId> recipientClearingId() const override { return m_recipientClearingId; }
    void setRecipientClearingId(const std::optional<ClearingId> &clearing) override
    {
        m_recipientClearingId = clearing;
    }
    // The reference as a typed object; referenceNumberString() gives the same value as text.
    std::optional<ReferenceNumber> ocrReferenceNumber() const override
    {
        return m_ocrReferenceNumber;
    }
    void setOcrReferenceNumber(const std::optional<ReferenceNumber> &reference) override
    {
        m_ocrReferenceNumber = reference;
    }

    QString description() const override;

protected:
    // These three hooks belong together: newTemplate() decides the recipient class, and the other
    // two cast to it. Changing one class name means changing all three, and templateClassName()
    // too.
    std::shared_ptr<Recipient> newTemplate() const override;
    void takeOverRecipientFields(const Recipient &recipient) override;
    void writeRecipientFields(Recipient &recipient) const override;

private:
    // Nullopt until set, read or taken over from a recipient. It lies outside Payment, so this
    // class archives it itself.
    std::optional<ClearingId> m_recipientClearingId;
    // Nullopt at first, but always filled after takeOverRecipientFields(), even if the recipient
    // has no reference.
    std::optional<ReferenceNumber> m_ocrReferenceNumber;
};

/// Cash payment.
class YORVEL_EXPORT EZAG24Payment : public EZAGPayment, public virtual HasDeliverPersonally {
public:
    EZAG24Payment() = default;
    EZAG24Payment(const EZAG24Payment &) = default;
    std::shared_ptr<BKRecord> copy() const override;
    QString className() const override;
    QStringList superclassNames() const override;
    void decode(tarnwick::platform::KeyedDecoder &decoder) override;
    void encode(tarnwick::platform::KeyedEncoder &encoder) const override;
    // The two-digit type as text, which selects the kind of record; it does not depend on the
    // fields.
    tarnwick::platform::Expected<QString, Error> transactionType() const override;
    QString templateClassName() const override;

    bool deliverPersonally() const override { return m_deliverPersonally; }
    void setDeliverPersonally(bool personally) { m_deliverPersonally = personally; }

    QString description() const override;

protected:
    // The template is a CashRecipient, which exchanges just the delivery flag with this kind.
    std::shared_ptr<Recipient> newTemplate() const override;
    void takeOverRecipientFields(const Recipient &recipient) override;
    void writeRecipientFields(Recipient &recipient) const override;

private:
    // False for a new payment, until a setter, an archive or a recipient changes it.
    bool m_deliverPersonally = false;
};

/// Payment to a bank account in Switzerland; always with beneficiary.
class YORVEL_EXPORT EZAG27Payment : public EZAGPayment, public virtual ClearingPayment {
public:
    EZAG27Payment() = default;
    EZAG27Payment(const EZAG27Payment &) = default;
    std::shared_ptr<BKRecord> copy() const override;
    QString className() const override;
    QStringList superclassNames() const override;
    void decode(tarnwick::platform::KeyedDecoder &decoder) override;
    void encode(tarnwick::platform::KeyedEncoder &encoder) const override;
    tarnwick::platform::Expected<QString, Error> transactionType() const override;
    QString templateClassName() const override;
    /// Always YES, whatever was stored.
    bool hasBeneficiary() const override { return true; }
    /// The beneficiary's account.
    std::optional<QString> recipientAccountIdString() const override;
    // Nullopt if no clearing number is set.
    std::optional<QString> clearingIDString() const override;

    // The clearing number goes with the beneficiary account; both are replaced together when a
    // recipient is taken over.
    std::optional<ClearingId> recipientClearingId() const override { return m_recipientClearingId; }
    void setRecipientClearingId(const std::optional<ClearingId> &clearing) override
    {
        m_recipientClearingId = clearing;
    }

    QString description() const override;

protected:
    std::shared_ptr<Recipient> newTemplate() const override;
    // Needs a ClearingRecipient; any other recipient class ends in std::bad_cast.
    void takeOverRecipientFields(const Recipient &recipient) override;
    void writeRecipientFields(Recipient &recipient) const override;

private:
    // The only field this kind adds. The account of the payee lives in the beneficiary account of
    // Payment.
    std::optional<ClearingId> m_recipientClearingId;
};

/// Orange payment slip with reference.
class YORVEL_EXPORT EZAG28Payment : public EZAGPayment, public virtual ESRPayment {
public:
    EZAG28Payment() = default;
    EZAG28Payment(const EZAG28Payment &) = default;
    std::shared_ptr<BKRecord> copy() const override;
    QString className() const override;
    QStringList superclassNames() const override;
    void decode(tarnwick::platform::KeyedDecoder &decoder) override;
    void encode(tarnwick::platform::KeyedEncoder &encoder) const override;
    tarnwick::platform::Expected<QString, Error> transactionType() const override;
    QString templateClassName() const override;
    // Text of referenceNumber(), or nullopt if there is none.
    std::optional<QString> referenceNumberString() const override;
    /// The application's text for "ReferenceNo".
    QString messageLabel() const override;

    // Kept as text, so leading zeros survive: "07" does not turn into 7.
    std::optional<QString> checkSum1() const override { return m_checkSum1; }
    void setCheckSum1(const std::optional<QString> &checkSum) override { m_checkSum1 = checkSum; }
    // The reference of the slip. It is handed to a template but not changed by taking over a
    // recipient.
    std::optional<ReferenceNumber> referenceNumber() const override { return m_referenceNumber; }
    void setReferenceNumber(const std::optional<ReferenceNumber> &reference) override
    {
        m_referenceNumber = reference;
    }
    // Independent of referenceNumber(). It is archived and printed, but not passed on to a
    // recipient template.
    std::optional<QString> senderReference() const { return m_senderReference; }
    void setSenderReference(const std::optional<QString> &reference)
    {
        m_senderReference = reference;
    }

    QString description() const override;

protected:
    std::shared_ptr<Recipient> newTemplate() const override;
    void takeOverRecipientFields(const Recipient &recipient) override;
    void writeRecipientFields(Recipient &recipient) const override;

private:
    // The three values are optional independently of each other; no setter here checks one against
    // another.
    std::optional<QString> m_checkSum1;
    std::optional<ReferenceNumber> m_referenceNumber;
    std::optional<QString> m_senderReference;
};

/// Payment to a postal account abroad.
class YORVEL_EXPORT EZAG32Payment : public EZAGPayment,
                                    public virtual HasTaxCode,
                                    public virtual HasUrgent {
public:
    EZAG32Payment() = default;
    EZAG32Payment(const EZAG32Payment &) = default;
    std::shared_ptr<BKRecord> copy() const override;
    QString className() const override;
    QStringList superclassNames() const override;
    void decode(tarnwick::platform::KeyedDecoder &decoder) override;
    void encode(tarnwick::platform::KeyedEncoder &encoder) const override;
    tarnwick::platform::Expected<QString, Error> transactionType() const override;
    QString templateClassName() const override;

    // Returns the mapped code: after setTaxCode(2) this gives 1.
    std::uint32_t taxCode() const override { return m_taxCode; }
    // Also used by decode(), so the mapping holds for values from callers and from archives alike.
    void setTaxCode(std::uint32_t taxCode) override { m_taxCode = ezagTaxCode(taxCode); }
    bool urgent() const override { return m_urgent; }
    void setUrgent(bool urgent) override { m_urgent = urgent; }

protected:
    std::shared_ptr<Recipient> newTemplate() const override;
    // Exchanges the recipient account with an EZAG32Recipient; the charges code and the urgent
    // flag stay with the payment.
    void takeOverRecipientFields(const Recipient &recipient) override;
    void writeRecipientFields(Recipient &recipient) const override;

private:
    // Assign it through setTaxCode() only, which keeps the rule that it never holds 2. The initial
    // 0 is a value the mapping leaves unchanged.
    std::uint32_t m_taxCode = 0;
    bool m_urgent = false;
};

/// Cash payment abroad.
class YORVEL_EXPORT EZAG34Payment : public EZAGPayment, public virtual HasTaxCode {
public:
    EZAG34Payment() = default;
    EZAG34Payment(const EZAG34Payment &) = default;
    std::shared_ptr<BKRecord> copy() const override;
    QString className() const override;
    QStringList superclassNames() const override;
    void decode(tarnwick::platform::KeyedDecoder &decoder) override;
    void encode(tarnwick::platform::KeyedEncoder &encoder) const override;
    tarnwick::platform::Expected<QString, Error> transactionType() const override;
    QString templateClassName() const override;

    std::uint32_t taxCode() const override { return m_taxCode; }
    // The same mapping as in the other kinds with a charges code; these classes share the
    // function, not a common base that holds the field.
    void setTaxCode(std::uint32_t taxCode) override { m_taxCode = ezagTaxCode(taxCode); }

    QString description() const override;

protected:
    // The only template hook overridden here, as this class has no recipient field to exchange.
    std::shared_ptr<Recipient> newTemplate() const override;

private:
    // Never 2, because setTaxCode() is the single way in.
    std::uint32_t m_taxCode = 0;
};

/// Payment to a bank account abroad.
class YORVEL_EXPORT EZAG37Payment : public EZAGPayment,
                                    public virtual HasTaxCode,
                                    public virtual HasIsBIC,
                                    public virtual HasClearingID,
                                    public virtual HasUrgent {
public:
    EZAG37Payment() = default;
    EZAG37Payment(const EZAG37Payment &) = default;
    std::shared_ptr<BKRecord> copy() const override;
    QString className() const override;
    QStringList superclassNames() const override;
    void decode(tarnwick::platform::KeyedDecoder &decoder) override;
    void encode(tarnwick::platform::KeyedEncoder &encoder) const override;
    tarnwick::platform::Expected<QString, Error> transactionType() const override;
    QString templateClassName() const override;
    // The beneficiary's account text, not that of the recipient account; nullopt if there is none.
    std::optional<QString> recipientAccountIdString() const override;
    // Returned as stored. Here the clearing is free text and not a ClearingId as in the domestic
    // kinds, and isBIC() says how to read it.
    std::optional<QString> clearingIDString() const override { return m_recipientClearingString; }

    std::optional<QString> recipientClearingString() const { return m_recipientClearingString; }
    // Does not adjust the BIC flag, so a caller that changes the kind of text must call setIsBIC()
    // too.
    void setRecipientClearingString(const std::optional<QString> &clearing)
    {
        m_recipientClearingString = clearing;
    }
    // Has a meaning just together with recipientClearingString(); it stays false until set, even
    // if no text is present.
    bool isBIC() const override { return m_isBIC; }
    void setIsBIC(bool isBIC) { m_isBIC = isBIC; }
    std::uint32_t taxCode() const override { return m_taxCode; }
    void setTaxCode(std::uint32_t taxCode) override { m_taxCode = ezagTaxCode(taxCode); }
    bool urgent() const override { return m_urgent; }
    void setUrgent(bool urgent) override { m_urgent = urgent; }

    QString description() const override;

protected:
    std::shared_ptr<Recipient> newTemplate() const override;
    void takeOverRecipientFields(const Recipient &recipient) override;
    void writeRecipientFields(Recipient &recipient) const override;

private:
    // Text and flag form one value in two members: they are archived, taken over and written to a
    // template together.
    std::optional<QString> m_recipientClearingString;
    bool m_isBIC = false;
    // Holds the mapped code, never 2.
    std::uint32_t m_taxCode = 0;
    bool m_urgent = false;
};

/// International payment with an IPI slip.
class YORVEL_EXPORT EZAGIPIPayment : public EZAGPayment,
                                     public virtual IPIPayment,
                                     public virtual HasIsBIC,
                                     public virtual HasTaxCode,
                                     public virtual HasClearingID {
public:
    EZAGIPIPayment() = default;
    EZAGIPIPayment(const EZAGIPIPayment &) = default;
    std::shared_ptr<BKRecord> copy() const override;
    QString className() const override;
    QStringList superclassNames() const override;
    void decode(tarnwick::platform::KeyedDecoder &decoder) override;
    void encode(tarnwick::platform::KeyedEncoder &encoder) const override;
    tarnwick::platform::Expected<QString, Error> transactionType() const override;
    QString templateClassName() const override;
    std::optional<QString> recipientAccountIdString() const override;
    std::optional<QString> clearingIDString() const override { return m_recipientClearingString; }

    // Part of the interface of the kind here, and the same value as clearingIDString().
    std::optional<QString> recipientClearingString() const override
    {
        return m_recipientClearingString;
    }
    void setRecipientClearingString(const std::optional<QString> &clearing) override
    {
        m_recipientClearingString = clearing;
    }
    // Tells how recipientClearingString() is to be read; set both when either changes.
    bool isBIC() const override { return m_isBIC; }
    void setIsBIC(bool isBIC) override { m_isBIC = isBIC; }
    std::uint32_t taxCode() const override { return m_taxCode; }
    // Maps before storing, as the archived code and the one shown by description() come straight
    // from the member.
    void setTaxCode(std::uint32_t taxCode) override { m_taxCode = ezagTaxCode(taxCode); }
    // A plain number without mapping or range check, kept in 64 bits.
    std::int64_t formCode() const override { return m_formCode; }
    void setFormCode(std::int64_t formCode) override { m_formCode = formCode; }

    QString description() const override;

protected:
    std::shared_ptr<Recipient> newTemplate() const override;
    // Reads the fields that BankInternationalRecipient provides; the form code is not among them
    // and stays unchanged.
    void takeOverRecipientFields(const Recipient &recipient) override;
    void writeRecipientFields(Recipient &recipient) const override;

private:
    // Nullopt means that no clearing text was given; the flag below still has a value then.
    std::optional<QString> m_recipientClearingString;
    bool m_isBIC = false;
    std::uint32_t m_taxCode = 0;
    // Starts at 0 and, unlike the charges code, may hold any 64-bit value.
    std::int64_t m_formCode = 0;
};

/// The total record of an EZAG file; never a salary payment.
class YORVEL_EXPORT EZAG97TotalRecord : public EZAGPayment {
public:
    EZAG97TotalRecord() = default;
    EZAG97TotalRecord(const EZAG97TotalRecord &) = default;
    // Needed although the record adds few methods: it must copy as a total record and not as a
    // payment of its base.
    std::shared_ptr<BKRecord> copy() const override;
    QString className() const override;
    QStringList superclassNames() const override;
    tarnwick::platform::Expected<QString, Error> transactionType() const override;
    // Fixed by the class, so a salary flag held by the base has no effect on the answer.
    bool isSalaryPayment() const override { return false; }
    /// Kept; nothing reads it.
    void setTotals(const QVariantMap &totals) { m_totals = totals; }

private:
    QVariantMap m_totals;
};

} // namespace yorvel
