#pragma once

#include <rules/paymentviewmodel.h>

#include <model/storedcodes.h>
#include <platform/decimal.h>

#include <QDateTime>
#include <QString>

#include <optional>

namespace tarnwick {

class BasePayment;
class DebitAccount;
class Payment;
class PaymentCheckLookups;

/// What the payment check reads of one payment or template, as plain values: an editor's model
/// as it stands, or a stored entity read as the model loads it, without the model's objects and
/// events. A run that judges many stored payments judges them in this form.
struct PaymentCheckValues {
    /// The texts of one address of the model.
    struct Address {
        QString name;
        QString street;
        QString buildingNo;
        QString postalCode;
        QString city;

        /// Any of the five texts is not empty.
        bool hasContent() const;
        friend bool operator==(const Address &, const Address &) = default;
    };

    PaymentViewModel::Value value = PaymentViewModel::Value::forPayment();
    DebitAccount *debitAccount = nullptr;
    QString firstNumber;
    QString secondNumber;
    platform::Decimal amount;
    QString currencyCode;
    QDateTime executionDate;
    QString creditorCountryCode;
    QString countryCode;
    /// A payment's creditor has an address and will be stored without a country: none given,
    /// and none its postal code shows (on the form abroad: none the postal directory lists its
    /// town under). A template's only where a new postal code contradicts the country given
    /// with its creditor, and never a stored one's; never for cash transfers.
    bool creditorCountryMissing = false;
    QString referenceNumber;
    QString creditorAgentID;
    bool isCreditorAgentIDIsBIC = false;
    bool isUrgent = false;
    /// Who bears the charges, a `ChargeBearer` raw value (0 none).
    qint32 fee = 0;
    PaymentViewType type = PaymentViewType::orange;
    /// None where the model has no address model in that place.
    std::optional<Address> firstAddress = Address();
    std::optional<Address> secondAddress = Address();
    std::optional<Address> thirdHiddenAddress = Address();
    /// What a run that judges many payments has read of the master data once, for the checks
    /// that can take it from there; none, and they read the master data when they ask.
    const PaymentCheckLookups *lookups = nullptr;

    /// The values \a model holds now.
    static PaymentCheckValues of(const PaymentViewModel &model);
    /// The values a model made for the existing payment or template of \a value would hold
    /// once loaded: the same reading, on the context's thread, less what no check reads (title,
    /// tags, message, accounting and invoice data). \a value must name an entity.
    static PaymentCheckValues loaded(const PaymentViewModel::Value &value,
                                     platform::ObjectContext &context);
};

/// The country the form of a stored payment gives its creditor: the one stored with the address,
/// else, for a payment an earlier build stored without it, the one the form finds as it loads
/// the payment and would store on saving it unchanged: the postal code's on a form without a
/// country field, on the form abroad only the one the postal directory lists the town under, on
/// the QR-bill form only the one its postal code and town give together
/// (`AddressViewModel::billCountry`). None where neither names one; none for a cash transfer,
/// which names no creditor.
std::optional<QString> creditorCountryAsSaved(const BasePayment &payment);
/// Whether a stored payment needs its creditor's country before it can go into an order: it
/// has an address, was stored without the country, and its form finds none either. Never for
/// cash transfers and QR payments (a bill names its creditor's country, and those an earlier
/// build stored without one went to the bank so).
bool needsCreditorCountry(const Payment &payment);

} // namespace tarnwick
