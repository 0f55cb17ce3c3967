/*
 * Models payment recipients as one record class per payment form, adding to the shared Recipient
 * base the values which that form needs. A record starts empty or is built from another recipient,
 * is filled through setters, and can be read either through its own getters or through overrides
 * that serve callers who don't know the kind. The decode and encode methods carry a record's
 * values from and to a keyed archive. The comparison methods accept a plain Recipient, so the
 * other side may be of a different kind. State is held per object, and the types share none.
 */
#pragma once

#include "clearingid.h"
#include "recipient.h"
#include "yorvel_export.h"

#include <QString>

#include <memory>
#include <optional>

namespace yorvel {

// The eight kinds of saved recipient. Their class tree is the archives' and the importer tests
// kinds with their bases, so it is kept exactly: `IPIRecipient` is a `BankInternationalRecipient`.

/// Template of orange payment slips with reference (EZAG 28, DTA 826).
class YORVEL_EXPORT ESRRecipient : public Recipient, public HasAccountID, public HasOCRReference {
public:
    ESRRecipient();
    // Explicit, so a Recipient pointer never turns silently into a new slip template. The source
    // may be of another kind, since only the base type is asked for.
    explicit ESRRecipient(const Recipient *source);
    // Declaring this copy constructor, even as defaulted, suppresses the implicit move
    // constructor, so constructing from a std::move'd slip still copies it member by member.
    ESRRecipient(const ESRRecipient &) = default;
    // Static, so the class named in the call decides the kind of the result, whatever kind the
    // source has.
    static std::shared_ptr<ESRRecipient> recipientWithRecipient(const Recipient *source);

    // Returns the base pointer type BKRecord, so a caller who needs the slip's own setters has to
    // cast the result.
    std::shared_ptr<BKRecord> copy() const override;
    QString className() const override;
    QStringList superclassNames() const override;
    void decode(tarnwick::platform::KeyedDecoder &decoder) override;
    void encode(tarnwick::platform::KeyedEncoder &encoder) const override;
    // The result has three outcomes: true, false, or an Error instead of a bool. Test that a value
    // is present before reading the bool, or a failure may be mistaken for an answer.
    tarnwick::platform::Expected<bool, BKRecord::Error> isValid() const override;
    bool isEqualToRecipient(const Recipient &other) const override;
    bool matchesRecipient(const Recipient &other) const override;
    std::optional<QString> displayAccountId() const override;

    // Reads the same field as recipientAccountId(), but overrides a base declaration, so it works
    // without knowing the kind. The pointer is returned by value, so assigning to the result
    // doesn't change the slip.
    AccountIdPointer accountID() const override { return m_recipientAccountId; }
    std::optional<QString> ocrReference() const override { return m_ocrReference; }
    // Passing std::nullopt removes the reference, which differs from storing an empty string. The
    // text is stored as given, with no check here.
    void setOcrReference(const std::optional<QString> &reference) { m_ocrReference = reference; }
    AccountIdPointer recipientAccountId() const { return m_recipientAccountId; }
    void setRecipientAccountId(const AccountIdPointer &account) { m_recipientAccountId = account; }

protected:
    // Data flows from this object into the target. The target arrives as a plain Recipient, so
    // this kind's own setters can be reached only after a cast.
    void copyKindData(Recipient &target) const override;

private:
    AccountIdPointer m_recipientAccountId;
    std::optional<QString> m_ocrReference;
};

/// Template of red payment slips (EZAG 22, DTA 827 postal).
class YORVEL_EXPORT ESRecipient : public Recipient,
                                  public HasAccountID,
                                  public HasOCRReference,
                                  public HasBeneficiaryAccountID,
                                  public HasClearingID {
public:
    ESRecipient();
    explicit ESRecipient(const Recipient *source);
    ESRecipient(const ESRecipient &) = default;
    static std::shared_ptr<ESRecipient> recipientWithRecipient(const Recipient *source);

    std::shared_ptr<BKRecord> copy() const override;
    QString className() const override;
    QStringList superclassNames() const override;
    void decode(tarnwick::platform::KeyedDecoder &decoder) override;
    void encode(tarnwick::platform::KeyedEncoder &encoder) const override;
    tarnwick::platform::Expected<bool, BKRecord::Error> isValid() const override;
    bool isEqualToRecipient(const Recipient &other) const override;
    bool matchesRecipient(const Recipient &other) const override;
    std::optional<QString> displayAccountId() const override;

    // This kind carries two accounts. The general accountID() answers with the recipient account,
    // while the beneficiary account has its own override below; swapping them would compile,
    // because both have the same type.
    AccountIdPointer accountID() const override { return m_recipientAccountId; }
    AccountIdPointer beneficiaryAccountID() const override { return m_beneficiaryAccountId; }
    // The stored clearing is a ClearingId, not text, so the string has to be derived from it, and
    // the optional result leaves room for a slip without a clearing.
    std::optional<QString> clearingIDString() const override;
    std::optional<QString> ocrReference() const override { return m_ocrReference; }
    void setOcrReference(const std::optional<QString> &reference) { m_ocrReference = reference; }
    AccountIdPointer recipientAccountId() const { return m_recipientAccountId; }
    void setRecipientAccountId(const AccountIdPointer &account) { m_recipientAccountId = account; }
    std::optional<ClearingId> recipientClearingId() const { return m_recipientClearingId; }
    // Changes the clearing alone. Both accounts keep their values, so switching a slip to another
    // bank means setting each of them that differs.
    void setRecipientClearingId(const std::optional<ClearingId> &clearing)
    {
        m_recipientClearingId = clearing;
    }
    AccountIdPointer beneficiaryAccountId() const { return m_beneficiaryAccountId; }
    void setBeneficiaryAccountId(const AccountIdPointer &account)
    {
        m_beneficiaryAccountId = account;
    }

    QString description() const override;

protected:
    void copyKindData(Recipient &target) const override;

private:
    // Takes an ESRecipient, so a comparison that starts from a plain Recipient must establish the
    // kind before calling it.
    bool beneficiaryPartEqual(const ESRecipient &other) const;

    AccountIdPointer m_recipientAccountId;
    std::optional<ClearingId> m_recipientClearingId;
    AccountIdPointer m_beneficiaryAccountId;
    std::optional<QString> m_ocrReference;
};

/// Template of EZAG 32 payments.
class YORVEL_EXPORT EZAG32Recipient : public Recipient, public HasAccountID {
public:
    EZAG32Recipient();
    explicit EZAG32Recipient(const Recipient *source);
    EZAG32Recipient(const EZAG32Recipient &) = default;
    static std::shared_ptr<EZAG32Recipient> recipientWithRecipient(const Recipient *source);

    std::shared_ptr<BKRecord> copy() const override;
    QString className() const override;
    QStringList superclassNames() const override;
    void decode(tarnwick::platform::KeyedDecoder &decoder) override;
    void encode(tarnwick::platform::KeyedEncoder &encoder) const override;
    // This class has no isValid() of its own, so checking one of its records runs the inherited
    // version.
    bool isEqualToRecipient(const Recipient &other) const override;
    bool matchesRecipient(const Recipient &other) const override;
    std::optional<QString> displayAccountId() const override;

    AccountIdPointer accountID() const override { return m_recipientAccountId; }
    AccountIdPointer recipientAccountId() const { return m_recipientAccountId; }
    void setRecipientAccountId(const AccountIdPointer &account) { m_recipientAccountId = account; }

protected:
    void copyKindData(Recipient &target) const override;

private:
    AccountIdPointer m_recipientAccountId;
};

/// Template of EZAG 34 payments; no values of its own.
class YORVEL_EXPORT EZAG34Recipient : public Recipient {
public:
    EZAG34Recipient() = default;
    explicit EZAG34Recipient(const Recipient *source);
    EZAG34Recipient(const EZAG34Recipient &) = default;
    static std::shared_ptr<EZAG34Recipient> recipientWithRecipient(const Recipient *source);

    // There are no decode, encode or copyKindData overrides here because there are no fields to
    // carry. Adding a field means adding those as well, or its value would be lost in archives and
    // in copies of the kind's data.
    std::shared_ptr<BKRecord> copy() const override;
    QString className() const override;
    QStringList superclassNames() const override;
    bool isEqualToRecipient(const Recipient &other) const override;
    bool matchesRecipient(const Recipient &other) const override;
};

/// Template of cash payments (EZAG 24).
class YORVEL_EXPORT CashRecipient : public Recipient, public HasDeliverPersonally {
public:
    CashRecipient() = default;
    explicit CashRecipient(const Recipient *source);
    CashRecipient(const CashRecipient &) = default;
    static std::shared_ptr<CashRecipient> recipientWithRecipient(const Recipient *source);

    std::shared_ptr<BKRecord> copy() const override;
    QString className() const override;
    QStringList superclassNames() const override;
    void decode(tarnwick::platform::KeyedDecoder &decoder) override;
    void encode(tarnwick::platform::KeyedEncoder &encoder) const override;
    bool isEqualToRecipient(const Recipient &other) const override;
    bool matchesRecipient(const Recipient &other) const override;

    bool deliverPersonally() const override { return m_deliverPersonally; }
    void setDeliverPersonally(bool personally) { m_deliverPersonally = personally; }

    QString description() const override;

protected:
    void copyKindData(Recipient &target) const override;

private:
    // The initializer matters because the default constructor is defaulted: a new cash template
    // starts with false until setDeliverPersonally() or other code changes it.
    bool m_deliverPersonally = false;
};

/// Template of bank payments in Switzerland (EZAG 27, DTA 827 bank); always with beneficiary.
class YORVEL_EXPORT ClearingRecipient : public Recipient,
                                        public HasBeneficiaryAccountID,
                                        public HasClearingID {
public:
    ClearingRecipient();
    explicit ClearingRecipient(const Recipient *source);
    ClearingRecipient(const ClearingRecipient &) = default;
    static std::shared_ptr<ClearingRecipient> recipientWithRecipient(const Recipient *source);

    std::shared_ptr<BKRecord> copy() const override;
    QString className() const override;
    QStringList superclassNames() const override;
    void decode(tarnwick::platform::KeyedDecoder &decoder) override;
    void encode(tarnwick::platform::KeyedEncoder &encoder) const override;
    tarnwick::platform::Expected<bool, BKRecord::Error> isValid() const override;
    bool isEqualToRecipient(const Recipient &other) const override;
    bool matchesRecipient(const Recipient &other) const override;
    std::optional<QString> displayAccountId() const override;

    AccountIdPointer beneficiaryAccountID() const override { return m_beneficiaryAccountId; }
    std::optional<QString> clearingIDString() const override;
    // Forwards to the virtual clearingIDString(), so both names give the same answer, even if a
    // subclass overrides that method.
    std::optional<QString> recipientClearingIDString() const { return clearingIDString(); }
    std::optional<ClearingId> recipientClearingId() const { return m_recipientClearingId; }
    void setRecipientClearingId(const std::optional<ClearingId> &clearing)
    {
        m_recipientClearingId = clearing;
    }
    AccountIdPointer beneficiaryAccountId() const { return m_beneficiaryAccountId; }
    void setBeneficiaryAccountId(const AccountIdPointer &account)
    {
        m_beneficiaryAccountId = account;
    }

    QString description() const override;

protected:
    void copyKindData(Recipient &target) const override;

private:
    std::optional<ClearingId> m_recipientClearingId;
    AccountIdPointer m_beneficiaryAccountId;
};

/// Template of international bank payments (EZAG 37, DTA 830).
class YORVEL_EXPORT BankInternationalRecipient : public Recipient,
                                                 public HasIsBIC,
                                                 public HasBeneficiaryAccountID,
                                                 public HasClearingID {
public:
    BankInternationalRecipient();
    explicit BankInternationalRecipient(const Recipient *source);
    BankInternationalRecipient(const BankInternationalRecipient &) = default;
    static std::shared_ptr<BankInternationalRecipient>
    recipientWithRecipient(const Recipient *source);

    std::shared_ptr<BKRecord> copy() const override;
    QString className() const override;
    QStringList superclassNames() const override;
    void decode(tarnwick::platform::KeyedDecoder &decoder) override;
    void encode(tarnwick::platform::KeyedEncoder &encoder) const override;
    bool isEqualToRecipient(const Recipient &other) const override;
    bool matchesRecipient(const Recipient &other) const override;
    std::optional<QString> displayAccountId() const override;

    bool isBIC() const override { return m_isBIC; }
    // The flag and the clearing text are set independently. When replacing a BIC with another sort
    // of clearing text, call this with false too, or the new text is still reported as a BIC.
    void setIsBIC(bool isBIC) { m_isBIC = isBIC; }
    AccountIdPointer beneficiaryAccountID() const override { return m_beneficiaryAccountId; }
    // Returns the stored text directly, unlike the kinds that hold a ClearingId and derive a
    // string from it.
    std::optional<QString> clearingIDString() const override { return m_recipientClearingString; }
    std::optional<QString> recipientClearingString() const { return m_recipientClearingString; }
    void setRecipientClearingString(const std::optional<QString> &clearing)
    {
        m_recipientClearingString = clearing;
    }
    AccountIdPointer beneficiaryAccountId() const { return m_beneficiaryAccountId; }
    void setBeneficiaryAccountId(const AccountIdPointer &account)
    {
        m_beneficiaryAccountId = account;
    }

    QString description() const override;

protected:
    void copyKindData(Recipient &target) const override;
    /// Same clearing text, BIC flag and beneficiary account.
    bool bankPartEqual(const BankInternationalRecipient &other) const;

private:
    std::optional<QString> m_recipientClearingString;
    // Starts as false, so clearing text set without a call to setIsBIC() is not reported as a BIC.
    bool m_isBIC = false;
    AccountIdPointer m_beneficiaryAccountId;
};

/// Template of IPI payments (EZAG IPI, DTA 836); checked and compared on its beneficiary only.
class YORVEL_EXPORT IPIRecipient : public BankInternationalRecipient {
public:
    // An IPIRecipient is also a BankInternationalRecipient, so a dynamic_cast to the base succeeds
    // for both. Code that picks a kind by casting must test for this class first.
    IPIRecipient();
    explicit IPIRecipient(const Recipient *source);
    IPIRecipient(const IPIRecipient &) = default;
    // Hides the base class's static function of the same name. Calling it through
    // BankInternationalRecipient yields a pointer to that base type instead.
    static std::shared_ptr<IPIRecipient> recipientWithRecipient(const Recipient *source);

    // Needs its own override, as do the two name methods below; otherwise the versions of
    // BankInternationalRecipient would run. The fields, decode, encode and copyKindData are
    // inherited, since this class adds no data.
    std::shared_ptr<BKRecord> copy() const override;
    QString className() const override;
    QStringList superclassNames() const override;
    /// The beneficiary's name, the clearing text and the beneficiary account are filled in; no
    /// message is written.
    tarnwick::platform::Expected<bool, BKRecord::Error> isValid() const override;
    bool isEqualToRecipient(const Recipient &other) const override;
    bool matchesRecipient(const Recipient &other) const override;
};

} // namespace yorvel
