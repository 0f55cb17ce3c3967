#pragma once

#include <platform/decimal.h>
#include <platform/expected.h>

#include <QDate>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

namespace tarnwick {

class CountryFromPostalCodeProvider;
class PaymentViewModel;

/// One address block of a QR bill: seven lines in payload order. A structured address ("S")
/// holds street and building number in `addr1` and `addr2`; a combined one the street line and
/// the town line.
struct QRAddress {
    QString type;
    QString name;
    QString addr1;
    QString addr2;
    QString postalCode;
    QString town;
    QString country;

    friend bool operator==(const QRAddress &, const QRAddress &) = default;
};

/// The payload of a Swiss QR bill, every line as read.
class QRBill {
public:
    /// The fields of a payload, one a line; each one's value is its line's index.
    enum class Field {
        type,
        version,
        coding,
        iban,
        creditorAddressType,
        creditorName,
        creditorStreetOrAddressLine1,
        creditorBuildingNumberOrAddressLine2,
        creditorPostalCode,
        creditorTown,
        creditorCountry,
        ultimateCreditorAddressType,
        ultimateCreditorName,
        ultimateCreditorStreetOrAddressLine1,
        ultimateCreditorBuildingNumberOrAddressLine2,
        ultimateCreditorPostalCode,
        ultimateCreditorTown,
        ultimateCreditorCountry,
        amount,
        currency,
        ultimateDebtorAddressType,
        ultimateDebtorName,
        ultimateDebtorStreetOrAddressLine1,
        ultimateDebtorBuildingNumberOrAddressLine2,
        ultimateDebtorPostalCode,
        ultimateDebtorTown,
        ultimateDebtorCountry,
        referenceType,
        reference,
        unstructuredMessage,
        trailer,
        billingInformation,
        alternativeProcedure1,
        alternativeProcedure2,
    };

    struct Error {
        /// The first four concern the frame of the payload; `invalidField` a field that breaks
        /// a rule of the QR-bill standard.
        enum class Code { invalidLength, invalidType, invalidVersion, invalidEPD, invalidField };
        /// What is wrong with the field of an `invalidField`.
        enum class Problem {
            none,
            /// Empty, though the field is required.
            missing,
            /// Longer than the field may be.
            tooLong,
            /// A character outside the Latin set that QR bills allow, or a control character.
            characterNotAllowed,
            /// Not of the field's form or values, or its check digits do not hold.
            invalidValue,
            /// Filled, though the field must stay empty here.
            mustBeEmpty,
            /// A reference type that the kind of IBAN does not take: a QR-IBAN needs a QR
            /// reference, any other IBAN a creditor reference or none.
            notAllowedWithIBAN,
            /// Text after the last field a payload may have.
            unexpectedLine,
        };

        Code code = Code::invalidLength;
        /// invalidLength: the reading position, the number of lines there were.
        int position = 0;
        /// The other cases: the line as read.
        QString line;
        /// invalidField: which field, and what is wrong with it.
        Field field = Field::type;
        Problem problem = Problem::none;

        friend bool operator==(const Error &, const Error &) = default;
    };

    /// The three tags of the structured billing information that are read.
    struct BillingInformation {
        QString invoiceNumber;
        QString customerReference;
        std::optional<QDate> invoiceDate;

        friend bool operator==(const BillingInformation &, const BillingInformation &) = default;
    };

    /// The first 31 lines are required, a 32nd and 33rd are read, a 34th (a second
    /// alternative procedure) is checked; a payload that breaks a rule of the QR-bill standard is
    /// refused with the first field that breaks one.
    static platform::Expected<QRBill, Error> fromLines(const QStringList &lines);
    /// Whether a QR bill may carry \a character: the Latin set of the standard, no control
    /// characters.
    static bool isAllowedCharacter(char32_t character);

    /// Tags 10 (invoice number), 11 (invoice date "yyMMdd") and 20 (customer reference) of a
    /// billing text in the "//S1" syntax; a tag missing gives "".
    static BillingInformation readBillingInformation(const QString &billInfo);

    /// Fills \a model as a QR payment; true when the account, the currency, the creditor or the
    /// ultimate debtor differ from what the model held. \a postalCodes gives the country of a
    /// combined address's postal code.
    bool apply(PaymentViewModel &model,
               const std::shared_ptr<const CountryFromPostalCodeProvider> &postalCodes) const;
    /// `apply` with the postal codes of the master data.
    bool apply(PaymentViewModel &model) const;
    /// What `apply` takes from the billing information: the invoice's date and number and the
    /// customer reference as the accounting text; nothing without billing information.
    void applyBillingInformation(PaymentViewModel &model) const;

    /// The billing information, when `addInfoBillInfo` begins with "//S1".
    std::optional<BillingInformation> billingInformation() const;
    /// The amount without blanks, read with a point for the decimals; nothing when it is empty
    /// or no number.
    std::optional<platform::Decimal> amountValue() const;

    QString type;
    QString version;
    QString coding;
    QString iban;
    QRAddress creditorAddress;
    QRAddress ultimateCreditor;
    QString amount;
    QString currency;
    QRAddress ultimateDebtor;
    QString referenceType;
    QString referenceNumber;
    QString addInfoUnstructed;
    QString addInfoTrailer;
    QString addInfoBillInfo;
    QString alternativeParamters;

    friend bool operator==(const QRBill &, const QRBill &) = default;
};

} // namespace tarnwick
