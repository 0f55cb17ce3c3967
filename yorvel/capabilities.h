/*
 * Declares abstract interfaces that a concrete record class mixes in next to its record base. A
 * caller holding a record casts to the interface it needs, or asks by name first, and then reads
 * or sets values through it. Some interfaces only read, others also write, and a few build on
 * smaller ones, so that one class may answer to several names. Optional values and account
 * pointers can be empty, and callers must be ready for that.
 */
#pragma once

#include "accountid.h"
#include "address.h"
#include "bkrecord.h"
#include "clearingid.h"
#include "referencenumber.h"
#include "yorvel_export.h"

#include <platform/decimal.h>
#include <platform/expected.h>

#include <QDateTime>
#include <QString>
#include <QStringView>

#include <cstdint>
#include <memory>
#include <optional>

namespace yorvel {

// The capabilities through which the application reads kind-specific values of payments and
// saved recipients without knowing their kind. A record offers one when `dynamic_cast` to it
// succeeds; `conformsToProtocol` answers the same by the capability's name. Capabilities that
// others build on are inherited virtually, so that a class reaching one by two paths still
// offers it once.

using AccountIdPointer = std::shared_ptr<AccountId>;

class YORVEL_EXPORT QZRecordValidation {
public:
    virtual ~QZRecordValidation();
    // Two answers are nested here: an error in place of a result, or a bool that may still be
    // false. Testing only whether a value is present does not show that the record is valid.
    virtual tarnwick::platform::Expected<bool, BKRecord::Error> isValid() const = 0;
};

// The setters take optionals as well, so passing an empty one is how a caller expresses that there
// is no value.
class YORVEL_EXPORT BasePayment {
public:
    virtual ~BasePayment();
    virtual std::optional<Address> recipientAddress() const = 0;
    virtual void setRecipientAddress(const std::optional<Address> &address) = 0;
    virtual std::optional<Address> beneficiaryAddress() const = 0;
    virtual void setBeneficiaryAddress(const std::optional<Address> &address) = 0;
    // This flag is separate from the beneficiary address. The interface does not tie them
    // together, so a caller should not infer one from the other.
    virtual bool hasBeneficiary() const = 0;
    virtual void setHasBeneficiary(bool hasBeneficiary) = 0;
    virtual std::optional<tarnwick::platform::Decimal> amount() const = 0;
    virtual void setAmount(const std::optional<tarnwick::platform::Decimal> &amount) = 0;
    virtual std::optional<QString> currency() const = 0;
    virtual void setCurrency(const std::optional<QString> &currency) = 0;
    virtual std::optional<QString> accountingText() const = 0;
    virtual void setAccountingText(const std::optional<QString> &text) = 0;
    virtual std::optional<QString> accountingCreditId() const = 0;
    virtual void setAccountingCreditId(const std::optional<QString> &creditId) = 0;
    virtual bool isSalaryPayment() const = 0;
    virtual void setIsSalaryPayment(bool salary) = 0;
};

// SepaPayment declares the same two functions without inheriting from here, so a class offering
// only that one is not found under "HasTaxCode".
class YORVEL_EXPORT HasTaxCode {
public:
    virtual ~HasTaxCode();
    virtual std::uint32_t taxCode() const = 0;
    virtual void setTaxCode(std::uint32_t taxCode) = 0;
};

class YORVEL_EXPORT HasUrgent {
public:
    virtual ~HasUrgent();
    virtual bool urgent() const = 0;
    virtual void setUrgent(bool urgent) = 0;
};

class YORVEL_EXPORT HasFormCode {
public:
    virtual ~HasFormCode();
    virtual std::int64_t formCode() const = 0;
    virtual void setFormCode(std::int64_t formCode) = 0;
};

// Read-only at this level; IPIPayment adds the setter.
class YORVEL_EXPORT HasIsBIC {
public:
    virtual ~HasIsBIC();
    virtual bool isBIC() const = 0;
};

class YORVEL_EXPORT HasClearingID {
public:
    virtual ~HasClearingID();
    virtual std::optional<QString> clearingIDString() const = 0;
};

class YORVEL_EXPORT HasAccountID {
public:
    virtual ~HasAccountID();
    // The shared pointer may be null, so test it before use.
    virtual AccountIdPointer accountID() const = 0;
};

class YORVEL_EXPORT HasOCRReference {
public:
    virtual ~HasOCRReference();
    virtual std::optional<QString> ocrReference() const = 0;
};

class YORVEL_EXPORT HasBeneficiaryAccountID {
public:
    virtual ~HasBeneficiaryAccountID();
    virtual AccountIdPointer beneficiaryAccountID() const = 0;
};

class YORVEL_EXPORT HasDeliverPersonally {
public:
    virtual ~HasDeliverPersonally();
    virtual bool deliverPersonally() const = 0;
};

// The reference number can be set only in its typed form; the string form has no setter.
class YORVEL_EXPORT ESRPayment {
public:
    virtual ~ESRPayment();
    virtual std::optional<QString> checkSum1() const = 0;
    virtual void setCheckSum1(const std::optional<QString> &checkSum) = 0;
    virtual std::optional<ReferenceNumber> referenceNumber() const = 0;
    virtual void setReferenceNumber(const std::optional<ReferenceNumber> &reference) = 0;
    virtual std::optional<QString> referenceNumberString() const = 0;
};

// A class that implements this also answers to "HasClearingID" and must supply the string as well
// as the typed value.
class YORVEL_EXPORT ClearingPayment : public virtual HasClearingID {
public:
    virtual std::optional<ClearingId> recipientClearingId() const = 0;
    virtual void setRecipientClearingId(const std::optional<ClearingId> &clearing) = 0;
};

// Answers to "ESPayment", "ClearingPayment" and "HasClearingID", but not to "HasOCRReference",
// which a class has to inherit separately despite the similar function here.
class YORVEL_EXPORT ESPayment : public virtual ClearingPayment {
public:
    virtual std::optional<ReferenceNumber> ocrReferenceNumber() const = 0;
    virtual void setOcrReferenceNumber(const std::optional<ReferenceNumber> &reference) = 0;
};

// A class that also names one of these bases directly must inherit it virtually too. Otherwise it
// would hold that base twice, and the cast from a record would be ambiguous and give null.
class YORVEL_EXPORT IPIPayment : public virtual HasIsBIC,
                                 public virtual HasTaxCode,
                                 public virtual HasFormCode {
public:
    virtual std::optional<QString> recipientClearingString() const = 0;
    virtual void setRecipientClearingString(const std::optional<QString> &clearing) = 0;
    virtual void setIsBIC(bool isBIC) = 0;
};

// Stands alone and repeats functions found in other interfaces. Where the signatures are
// identical, as with currency() in BasePayment, one override in a class deriving from both serves
// both.
class YORVEL_EXPORT SepaPayment {
public:
    virtual ~SepaPayment();
    virtual std::optional<QString> currency() const = 0;
    virtual void setCurrency(const std::optional<QString> &currency) = 0;
    virtual std::optional<QString> recipientClearingString() const = 0;
    virtual void setRecipientClearingString(const std::optional<QString> &clearing) = 0;
    virtual std::optional<QDateTime> dueDate() const = 0;
    virtual void setDueDate(const std::optional<QDateTime> &date) = 0;
    // Differs in spelling from beneficiaryAccountID() in HasBeneficiaryAccountID, so a class
    // offering both interfaces has to override each.
    virtual AccountIdPointer beneficiaryAccountId() const = 0;
    virtual void setBeneficiaryAccountId(const AccountIdPointer &account) = 0;
    virtual std::uint32_t taxCode() const = 0;
    virtual void setTaxCode(std::uint32_t taxCode) = 0;
    virtual bool isBIC() const = 0;
    virtual void setIsBIC(bool isBIC) = 0;
};

/// Whether the record offers the capability of that name ("HasTaxCode", "ESPayment", ...); an
/// unknown name is offered by nothing.
YORVEL_EXPORT bool conformsToProtocol(const BKRecord &record, QStringView name);

} // namespace yorvel
