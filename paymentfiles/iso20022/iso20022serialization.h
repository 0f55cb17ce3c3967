#pragma once

#include "xmlelement.h"

#include <platform/expected.h>

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QStringView>

#include <functional>
#include <memory>

class QIODevice;

namespace tarnwick {

class IBANFormatsProvider;
class PaymentInstruction;

namespace platform {
class Decimal;
}

/// Why a payment order could not be written as a pain.001 document. The error carries no text;
/// its integer code (the declaration order) is what an alert can show.
enum class ISO20022SerializationError {
    notExistUserNameAndIdentification = 0,
    emptySum = 1,
    emptyExecutionDate = 2,
    debitAccountIncorrect = 3,
    incorrectCurrency = 4,
    amountInvalid = 5,
    emptyBIC = 6,
    incorrectAddress = 7,
    /// A payment breaks a rule of the banks (`PaymentFileCheck`): it must not reach a file.
    paymentInvalid = 8,
    /// A name or an address part is longer than the schema takes; it is not cut.
    addressTooLong = 9,
    /// A message is longer than the schema takes; it is not cut.
    messageTooLong = 10,
    /// The clearing number of the creditor's bank is longer than the schema takes; it is not
    /// cut.
    clearingNumberTooLong = 11,
    /// A stored end-to-end identification the schema does not take (too long, characters
    /// outside the SWIFT set, only blanks); it is neither cut nor mended.
    endToEndIDTooLong = 12,
    /// The order's control sum has more digits than the schema takes; it is not cut. The
    /// order's payments must go in more than one order.
    totalTooWide = 13,
};

/// Whether \a sum goes into the document's control sum as it is: the schema's decimal takes
/// eighteen digits in all.
bool fitsControlSum(const platform::Decimal &sum);

/// Writes a payment order of an ISO 20022 debit account as one pain.001.001.03 document in the
/// Swiss variant ch.02. Identifiers and the creation date the order, its groups or payments
/// lack are generated and stored into them, so that a second file repeats them; the caller
/// saves the order's context.
class ISO20022Serialization {
public:
    using Error = ISO20022SerializationError;

    /// What the element writers take from outside. Tests pin the identifiers and the clock.
    struct Environment {
        /// The IBAN formats of the master data, for the creditor-account checks.
        std::shared_ptr<const IBANFormatsProvider> ibanFormats;
        /// A new identifier: 32 upper-case hexadecimal digits.
        std::function<QString()> newIdentifier = randomIdentifier;
        /// The current moment, for an order without creation date.
        std::function<QDateTime()> now = currentTime;
        /// Whether each transaction judges its payment by `PaymentFileCheck` before writing it.
        /// Off only for a caller that has judged every payment of the order by those rules at
        /// least, on the payments as they stand, just before writing it.
        bool checksPayments = true;
    };

    class Header;
    class PaymentInformation;
    class PaymentType;
    class TransactionInformation;
    class User;
    class PostalAddress;
    class Identification;
    class AccountIdentification;

    /// The target namespace of the Swiss schema, also its published location.
    static constexpr QStringView schemaURL =
        u"http://www.six-interbank-clearing.com/de/pain.001.001.03.ch.02.xsd";
    static constexpr QStringView schemaFileName = u"pain.001.001.03.ch.02.xsd";
    /// The software that made the file, as the initiating party's contact details name it; its
    /// version goes beside it.
    static constexpr QStringView softwareName = u"Tarnwick";

    explicit ISO20022Serialization(Environment environment);

    /// The root element "Document" of the order's file. A failure returns no document; the
    /// identifiers generated before it stay stored.
    platform::Expected<XMLElement, Error> serialize(PaymentInstruction &order) const;
    /// The file's bytes: UTF-8 with declaration, one element per line.
    platform::Expected<QByteArray, Error> data(PaymentInstruction &order) const;
    /// The same bytes as `data`, written to \a device transaction by transaction, so that an
    /// order of a million payments never stands whole in memory. On a failure the device holds
    /// a part of the document; false when the document holds a text the streamed layout does
    /// not take (a control character), for which `data` is the way.
    platform::Expected<bool, Error> write(PaymentInstruction &order, QIODevice &device) const;

    /// A random UUID as 32 upper-case hexadecimal digits.
    static QString randomIdentifier();
    static QDateTime currentTime();

private:
    Environment m_environment;
};

/// The integer code of an error, as alerts show it.
constexpr int errorCode(ISO20022SerializationError error)
{
    return static_cast<int>(error);
}

/// Writes the group header "GrpHdr" of an order.
class ISO20022Serialization::Header {
public:
    explicit Header(const Environment &environment);
    platform::Expected<XMLElement, Error> serialize(PaymentInstruction &order) const;

private:
    const Environment &m_environment;
};

} // namespace tarnwick
