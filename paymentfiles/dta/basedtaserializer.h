#pragma once

#include "dtaserialization.h"

#include "dtafields.h"

#include <platform/expected.h>

#include <QString>
#include <QStringList>

namespace tarnwick {

class Address;
class IBANValidator;

/// Whether segment 01 carries the execution date as value date or leaves the field blank.
enum class DTAValueDate { written, blank };

/// The writer of one payment's transaction record: the common segment 01 with its header, and
/// the parts of the header each record type decides. A writer lives for one payment.
class BaseDTASerializer {
public:
    using Error = DTASerializationError;
    using PaymentData = DTASerialization::PaymentData;

    explicit BaseDTASerializer(PaymentData paymentData);
    virtual ~BaseDTASerializer();
    BaseDTASerializer(const BaseDTASerializer &) = delete;
    BaseDTASerializer &operator=(const BaseDTASerializer &) = delete;

    /// The whole record.
    virtual platform::Expected<QString, Error> serialize() const = 0;

    /// Segment 01: header, transaction number, account to be debited, value date, currency and
    /// an amount field of `amountWidth` (12 or 15) characters.
    platform::Expected<QString, Error> segment01(int amountWidth, DTAValueDate valueDate) const;
    /// The payment's currency is there, not empty and not Swiss francs.
    bool isForeignCurrency() const;
    DTASerialization::Header header() const;

    virtual QString transactionType() const = 0;
    virtual QString paymentType() const;
    virtual QString processingDate() const;
    virtual QString beneficiaryClearing() const;

    const PaymentData &paymentData() const { return m_paymentData; }

protected:
    const Payment &payment() const { return m_paymentData.payment; }
    /// A validator of IBANs of the given countries (every country when empty).
    IBANValidator ibanValidator(const QStringList &countries) const;
    /// The execution date in the date form, or "000000" without one.
    QString executionDateText() const;
    /// An account as the records write it: without blanks, in the characters the banks take,
    /// and an IBAN in capitals.
    QString accountText(const QString &account) const;
    /// The payment's reference as the first line of the message of a record of \a type, where
    /// the record has no field of its own for it (`dtaReferenceLine`).
    QString referenceLine(DTARecordType type) const;
    /// The ordering party: the payment's debit account's address, if any.
    const Address *debitAddress() const;
    /// The ordering party's address lines.
    QString debitAddressLines(DTABlankLine blankLine, qsizetype width) const;
    /// The accounting text with its date variables expanded, sanitised and fitted to the field
    /// of a record of \a type.
    QString accountingText(DTARecordType type) const;

private:
    PaymentData m_paymentData;
};

} // namespace tarnwick
