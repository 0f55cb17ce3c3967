#pragma once

#include "dtafields.h"
#include <rules/dtaserializationerror.h>

#include <platform/decimal.h>
#include <platform/expected.h>

#include <QByteArray>
#include <QDateTime>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

namespace tarnwick {

class BaseDTASerializer;
class IBANFormatsProvider;
class Payment;
class PaymentInstruction;

/// Writes a payment order of a DTA debit account as the Swiss banks' fixed-width file: one
/// transaction record per payment in execution-date order, then the total record, every
/// segment 128 characters, no separators. An order without creation date gets the current
/// time stored as its creation date, also when the call then fails.
class DTASerialization {
public:
    using Error = DTASerializationError;

    /// What the record writers take from outside. Tests pin the clock.
    struct Environment {
        /// The IBAN formats of the master data, for the account checks.
        std::shared_ptr<const IBANFormatsProvider> ibanFormats;
        /// The current moment, for an order without creation date.
        std::function<QDateTime()> now = currentTime;
    };

    /// What a record writer is made from.
    struct PaymentData {
        const Payment &payment;
        /// The creation date of the file.
        QDateTime exportDate;
        /// The payment's position in the file, from 1.
        int number = 0;
        std::shared_ptr<const IBANFormatsProvider> ibanFormats;
    };

    /// The 51 characters at the start of every record.
    struct Header {
        QString processingDateString;
        QString clearingID;
        QDateTime exportDate;
        QString transactionType;
        QString paymentType;
        int sequenceNumber = 0;
        /// The clearing number of the ordering party's bank.
        std::optional<QString> accountID;

        /// Fails with `debitAccountIncorrect` when a transaction record has no `accountID`.
        platform::Expected<QString, Error> serialize() const;
    };

    /// The entry sequence number has five digits and the total record takes the last one.
    static constexpr int maximumPayments = 99998;

    explicit DTASerialization(Environment environment);

    /// The file's text. A failure returns no text.
    platform::Expected<QString, Error> serialize(PaymentInstruction &order) const;
    /// The record writer for one payment, chosen by its kind, currency and creditor account.
    static platform::Expected<std::unique_ptr<BaseDTASerializer>, Error>
    makeRecord(const PaymentData &paymentData);
    /// The record `makeRecord` chooses for \a payment.
    static platform::Expected<DTARecordType, Error>
    recordType(const Payment &payment,
               const std::shared_ptr<const IBANFormatsProvider> &ibanFormats);

    static QDateTime currentTime();

private:
    Environment m_environment;
};

/// The total record TA 890 that closes the file.
struct DTATotalRecord {
    /// The characters of the total's field, its comma and decimals included.
    static constexpr qsizetype amountWidth = 16;
    /// Whether \a total goes into the field as it is.
    static bool fits(const platform::Decimal &total);

    platform::Decimal amount;
    QDateTime exportDate;
    int sequenceNumber = 0;

    QString serialize() const;
};

} // namespace tarnwick
