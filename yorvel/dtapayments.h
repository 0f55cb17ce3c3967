/*
 * Declares payment records for one bank file format, from payment slips in Switzerland to payments
 * abroad and a total record. DTAPayment extends Payment with the common fields and header fillers,
 * and the kinds override what differs for them. Most kinds also implement small interfaces such as
 * ClearingPayment or HasIsBIC, so that code can use a feature without knowing the kind; these are
 * inherited virtually, which keeps one subobject of an interface reached by several paths. The
 * setters store values unchecked. Copying, archiving and the exchange with recipient templates go
 * through virtual methods.
 */
#pragma once

#include "payment.h"
#include "yorvel_export.h"

#include <QVariantMap>

namespace yorvel {

// The payments of the banks' format DTA. The class tree is the archives' and the importer tests
// kinds with their bases (`DTA827PzPayment` and `DTA827BzPayment` before `DTA827Payment`), so it
// is kept exactly.

/// The base of the DTA kinds.
class YORVEL_EXPORT DTAPayment : public Payment {
public:
    DTAPayment() = default;
    // Copies member by member, so copy() carries a new field without further work. Decode, encode
    // and description have to be extended by hand.
    DTAPayment(const DTAPayment &) = default;

    QString className() const override;
    QStringList superclassNames() const override;
    // An override of decode or encode calls the one of its direct base first. Skipping a level,
    // for example going from DTA827PzPayment straight to DTAPayment, would lose the clearing
    // number.
    void decode(tarnwick::platform::KeyedDecoder &decoder) override;
    void encode(tarnwick::platform::KeyedEncoder &encoder) const override;

    /// A currency is filled in and is not exactly "CHF" ("chf" is foreign).
    bool hasForeignCurrency() const;
    /// Due date only.
    std::weak_ordering exportSortCompare(const Payment &other) const;
    /// "000000".
    QString headerProcessingDate() const;
    /// Twelve blanks.
    virtual QString headerRecipientClearingId() const;
    /// "0".
    virtual QString headerPaymentType() const;
    /// Nothing sets the header; it is always absent.
    std::optional<QString> header() const { return std::nullopt; }

    // Valuta and exchange rate are archived and appear in description, but neither the header
    // values nor the export order use them.
    std::optional<QDateTime> valuta() const { return m_valuta; }
    void setValuta(const std::optional<QDateTime> &valuta) { m_valuta = valuta; }
    std::optional<tarnwick::platform::Decimal> exchangeRate() const { return m_exchangeRate; }
    void setExchangeRate(const std::optional<tarnwick::platform::Decimal> &rate)
    {
        m_exchangeRate = rate;
    }

    QString description() const override;

private:
    // Both stay absent until they are set or decoded, and description prints "(null)" for an
    // absent one.
    std::optional<QDateTime> m_valuta;
    std::optional<tarnwick::platform::Decimal> m_exchangeRate;
};

/// Orange payment slip with reference.
class YORVEL_EXPORT DTA826Payment : public DTAPayment, public virtual ESRPayment {
public:
    DTA826Payment() = default;
    DTA826Payment(const DTA826Payment &) = default;
    std::shared_ptr<BKRecord> copy() const override;
    QString className() const override;
    QStringList superclassNames() const override;
    /// Without "CheckSum1" the check sum is two blanks.
    void decode(tarnwick::platform::KeyedDecoder &decoder) override;
    void encode(tarnwick::platform::KeyedEncoder &encoder) const override;
    tarnwick::platform::Expected<QString, Error> transactionType() const override;
    QString templateClassName() const override;
    // Absent when there is no reference, so test the result before using it.
    std::optional<QString> referenceNumberString() const override;
    QString messageLabel() const override;

    std::optional<QString> checkSum1() const override { return m_checkSum1; }
    void setCheckSum1(const std::optional<QString> &checkSum) override { m_checkSum1 = checkSum; }
    std::optional<ReferenceNumber> referenceNumber() const override { return m_referenceNumber; }
    void setReferenceNumber(const std::optional<ReferenceNumber> &reference) override
    {
        m_referenceNumber = reference;
    }

    QString description() const override;

protected:
    // The three hooks belong together: newTemplate creates an ESRRecipient and the other two cast
    // their argument to a reference of that class. A recipient of another kind ends in
    // std::bad_cast.
    std::shared_ptr<Recipient> newTemplate() const override;
    void takeOverRecipientFields(const Recipient &recipient) override;
    void writeRecipientFields(Recipient &recipient) const override;

private:
    // Absent in a new payment, but two blanks after decoding an archive without it. Readers have
    // to allow for both states.
    std::optional<QString> m_checkSum1;
    std::optional<ReferenceNumber> m_referenceNumber;
};

/// Payment in Switzerland through a clearing number; "830" with a foreign currency.
class YORVEL_EXPORT DTA827Payment : public DTAPayment, public virtual ClearingPayment {
public:
    DTA827Payment() = default;
    DTA827Payment(const DTA827Payment &) = default;
    std::shared_ptr<BKRecord> copy() const override;
    QString className() const override;
    QStringList superclassNames() const override;
    void decode(tarnwick::platform::KeyedDecoder &decoder) override;
    void encode(tarnwick::platform::KeyedEncoder &encoder) const override;
    // Uses the same currency test as the two header methods below. With "EUR" the three give
    // "830", twelve blanks and "0"; with "CHF", a clearing number and a salary they give "827",
    // the number's export form and "1". If one used another test, the code and the header fields
    // of a payment could contradict each other.
    tarnwick::platform::Expected<QString, Error> transactionType() const override;
    std::optional<QString> clearingIDString() const override;
    /// Twelve blanks with a foreign currency, else the clearing number's export form.
    QString headerRecipientClearingId() const override;
    /// "0" with a foreign currency, else "1" for salaries and "0" otherwise.
    QString headerPaymentType() const override;

    std::optional<ClearingId> recipientClearingId() const override { return m_recipientClearingId; }
    void setRecipientClearingId(const std::optional<ClearingId> &clearing) override
    {
        m_recipientClearingId = clearing;
    }

private:
    // Also the storage for DTA827PzPayment and DTA827BzPayment, which reach it through the
    // accessors because it is private.
    std::optional<ClearingId> m_recipientClearingId;
};

/// Red payment slip through a bank.
class YORVEL_EXPORT DTA827PzPayment : public DTA827Payment, public virtual ESPayment {
public:
    DTA827PzPayment() = default;
    DTA827PzPayment(const DTA827PzPayment &) = default;
    std::shared_ptr<BKRecord> copy() const override;
    QString className() const override;
    QStringList superclassNames() const override;
    void decode(tarnwick::platform::KeyedDecoder &decoder) override;
    void encode(tarnwick::platform::KeyedEncoder &encoder) const override;
    QString templateClassName() const override;
    std::optional<QString> referenceNumberString() const override;

    // This and the next two overrides forward to DTA827Payment, so the number is not stored a
    // second time. The qualified name is needed: without it the function would call itself without
    // end.
    std::optional<ClearingId> recipientClearingId() const override
    {
        return DTA827Payment::recipientClearingId();
    }
    void setRecipientClearingId(const std::optional<ClearingId> &clearing) override
    {
        DTA827Payment::setRecipientClearingId(clearing);
    }
    std::optional<QString> clearingIDString() const override
    {
        return DTA827Payment::clearingIDString();
    }
    std::optional<ReferenceNumber> ocrReferenceNumber() const override
    {
        return m_ocrReferenceNumber;
    }
    void setOcrReferenceNumber(const std::optional<ReferenceNumber> &reference) override
    {
        m_ocrReferenceNumber = reference;
    }

protected:
    std::shared_ptr<Recipient> newTemplate() const override;
    void takeOverRecipientFields(const Recipient &recipient) override;
    void writeRecipientFields(Recipient &recipient) const override;

private:
    // Has its own archive key, "OCRReferenceNumber", apart from the "ReferenceNumber" of
    // DTA826Payment. The two kinds share no reference field.
    std::optional<ReferenceNumber> m_ocrReferenceNumber;
};

/// Payment to a bank account in Switzerland; always with beneficiary.
class YORVEL_EXPORT DTA827BzPayment : public DTA827Payment {
public:
    DTA827BzPayment() = default;
    DTA827BzPayment(const DTA827BzPayment &) = default;
    std::shared_ptr<BKRecord> copy() const override;
    QString className() const override;
    QStringList superclassNames() const override;
    QString templateClassName() const override;
    bool hasBeneficiary() const override { return true; }
    // Gives the text of the beneficiary account, in line with hasBeneficiary above. A recipient
    // account set on the payment does not show here.
    std::optional<QString> recipientAccountIdString() const override;

protected:
    // These work on a ClearingRecipient. The salary flag is written to the template but not taken
    // over from it, as in DTA827PzPayment, so a take-over leaves the payment's flag unchanged.
    std::shared_ptr<Recipient> newTemplate() const override;
    void takeOverRecipientFields(const Recipient &recipient) override;
    void writeRecipientFields(Recipient &recipient) const override;
};

/// Payment abroad; the one kind the SEPA checker reads.
class YORVEL_EXPORT DTA830Payment : public DTAPayment,
                                    public virtual SepaPayment,
                                    public virtual HasIsBIC,
                                    public virtual HasClearingID,
                                    public virtual HasTaxCode {
public:
    DTA830Payment() = default;
    DTA830Payment(const DTA830Payment &) = default;
    std::shared_ptr<BKRecord> copy() const override;
    QString className() const override;
    QStringList superclassNames() const override;
    void decode(tarnwick::platform::KeyedDecoder &decoder) override;
    void encode(tarnwick::platform::KeyedEncoder &encoder) const override;
    tarnwick::platform::Expected<QString, Error> transactionType() const override;
    QString templateClassName() const override;
    std::optional<QString> recipientAccountIdString() const override;
    // The clearing is plain text in this kind, so this and recipientClearingString return the same
    // member, whereas DTA827Payment makes the text from a ClearingId.
    std::optional<QString> clearingIDString() const override { return m_recipientClearingString; }

    // The overrides for currency, due date and beneficiary account add no storage and pass on to
    // Payment. The prefix "Payment::" keeps them from calling themselves.
    std::optional<QString> currency() const override { return Payment::currency(); }
    void setCurrency(const std::optional<QString> &currency) override
    {
        Payment::setCurrency(currency);
    }
    std::optional<QDateTime> dueDate() const override { return Payment::dueDate(); }
    void setDueDate(const std::optional<QDateTime> &date) override { Payment::setDueDate(date); }
    AccountIdPointer beneficiaryAccountId() const override
    {
        return Payment::beneficiaryAccountId();
    }
    void setBeneficiaryAccountId(const AccountIdPointer &account) override
    {
        Payment::setBeneficiaryAccountId(account);
    }
    std::optional<QString> recipientClearingString() const override
    {
        return m_recipientClearingString;
    }
    void setRecipientClearingString(const std::optional<QString> &clearing) override
    {
        m_recipientClearingString = clearing;
    }
    // Goes with the clearing text: the template exchange moves both together, while the setters
    // change one at a time. Whoever sets a new clearing text has to set the flag to match.
    bool isBIC() const override { return m_isBIC; }
    void setIsBIC(bool isBIC) override { m_isBIC = isBIC; }
    /// Stored as given: 2 stays 2.
    std::uint32_t taxCode() const override { return m_taxCode; }
    void setTaxCode(std::uint32_t taxCode) override { m_taxCode = taxCode; }
    // Archived, but neither exchanged with a template nor printed, as this kind uses the
    // description of DTAPayment.
    std::optional<BKStringList> bankInstruction() const { return m_bankInstruction; }
    void setBankInstruction(const std::optional<BKStringList> &lines) { m_bankInstruction = lines; }

protected:
    std::shared_ptr<Recipient> newTemplate() const override;
    void takeOverRecipientFields(const Recipient &recipient) override;
    void writeRecipientFields(Recipient &recipient) const override;

private:
    // The clearing text and the flag are passed by reference to helpers shared with DTA836Payment,
    // which has equal fields of its own. Changing a type here means changing it there too.
    std::optional<QString> m_recipientClearingString;
    bool m_isBIC = false;
    std::uint32_t m_taxCode = 0;
    std::optional<BKStringList> m_bankInstruction;
};

/// International payment with an IPI slip through a bank.
class YORVEL_EXPORT DTA836Payment : public DTAPayment,
                                    public virtual IPIPayment,
                                    public virtual HasTaxCode,
                                    public virtual HasIsBIC,
                                    public virtual HasClearingID {
public:
    DTA836Payment() = default;
    DTA836Payment(const DTA836Payment &) = default;
    std::shared_ptr<BKRecord> copy() const override;
    QString className() const override;
    QStringList superclassNames() const override;
    void decode(tarnwick::platform::KeyedDecoder &decoder) override;
    void encode(tarnwick::platform::KeyedEncoder &encoder) const override;
    tarnwick::platform::Expected<QString, Error> transactionType() const override;
    QString templateClassName() const override;
    std::optional<QString> recipientAccountIdString() const override;
    // The same member as recipientClearingString below, as in DTA830Payment.
    std::optional<QString> clearingIDString() const override { return m_recipientClearingString; }

    std::optional<QString> recipientClearingString() const override
    {
        return m_recipientClearingString;
    }
    void setRecipientClearingString(const std::optional<QString> &clearing) override
    {
        m_recipientClearingString = clearing;
    }
    bool isBIC() const override { return m_isBIC; }
    void setIsBIC(bool isBIC) override { m_isBIC = isBIC; }
    /// Stored as given: 2 stays 2.
    std::uint32_t taxCode() const override { return m_taxCode; }
    void setTaxCode(std::uint32_t taxCode) override { m_taxCode = taxCode; }
    // Kept with 64 bits, so decode stores it without the narrowing cast that the tax code needs.
    std::int64_t formCode() const override { return m_formCode; }
    void setFormCode(std::int64_t formCode) override { m_formCode = formCode; }

    QString description() const override;

protected:
    // newTemplate creates an IPIRecipient, while the two field methods cast to
    // BankInternationalRecipient. The exchange works only as long as the first class derives from
    // the second.
    std::shared_ptr<Recipient> newTemplate() const override;
    void takeOverRecipientFields(const Recipient &recipient) override;
    void writeRecipientFields(Recipient &recipient) const override;

private:
    std::optional<QString> m_recipientClearingString;
    bool m_isBIC = false;
    std::uint32_t m_taxCode = 0;
    std::int64_t m_formCode = 0;
};

/// The total record of a DTA file.
class YORVEL_EXPORT DTA890TotalRecord : public DTAPayment {
public:
    // Has no fields of its own, so the archive holds what DTAPayment writes. A field added here
    // would need decode and encode overrides.
    DTA890TotalRecord() = default;
    DTA890TotalRecord(const DTA890TotalRecord &) = default;
    std::shared_ptr<BKRecord> copy() const override;
    QString className() const override;
    QStringList superclassNames() const override;
    tarnwick::platform::Expected<QString, Error> transactionType() const override;
};

} // namespace yorvel
