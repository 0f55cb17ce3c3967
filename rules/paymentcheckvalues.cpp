#include "paymentcheckvalues.h"

#include "addressviewmodel.h"
#include "defaultexecutiondate.h"
#include "postaldirectoryanswers.h"

#include <model/address.h>
#include <model/basepayment.h>
#include <platform/clock.h>
#include <platform/store/objectcontext.h>

namespace tarnwick {

namespace {

using Values = PaymentCheckValues;

std::optional<Values::Address> texts(const AddressViewModel *model)
{
    if (!model)
        return std::nullopt;
    return Values::Address{model->name(), model->street(), model->buildingNo(), model->postalCode(),
                           model->city()};
}

// As `AddressViewModel::load` reads it: no address, or a missing text, gives the empty text.
Values::Address texts(const Address *address)
{
    if (!address)
        return {};
    return Values::Address{
        address->name().value_or(QString()),       address->street().value_or(QString()),
        address->buildingNo().value_or(QString()), address->postalCode().value_or(QString()),
        address->city().value_or(QString()),
    };
}

/// The model takes a stored text only when it is there and not empty; else it keeps its own.
void takeText(QString &field, const std::optional<QString> &text)
{
    if (text && !text->isEmpty())
        field = *text;
}

QString countryOf(const Address *address)
{
    std::optional<QString> code = address ? address->countryCode() : std::nullopt;
    return code ? *code : QString();
}

// The first of two countries that is there and not empty.
QString countryOf(const Address *first, const Address *second)
{
    const QString code = countryOf(first);
    return code.isEmpty() ? countryOf(second) : code;
}

PaymentViewType viewType(qint32 raw)
{
    if (raw < qint32(PaymentViewType::orange) || raw > qint32(PaymentViewType::qr))
        return PaymentViewType::orange;
    return PaymentViewType(raw);
}

// The model's `fillAddresses`, for the places the check reads.
void readAddresses(Values &values, const BasePayment &entity)
{
    const Address *creditor = entity.creditorAddress();
    const Address *bank = entity.creditorAgentAddress();
    switch (values.type) {
    case PaymentViewType::orange:
    case PaymentViewType::red:
        if (bank) {
            values.firstAddress = texts(bank);
            values.secondAddress = texts(creditor);
            if (values.type == PaymentViewType::red)
                takeText(values.secondNumber, entity.creditorAccountID());
            takeText(values.firstNumber, entity.creditorAgentAccountID());
            values.countryCode = countryOf(bank, creditor);
        } else {
            values.firstAddress = texts(creditor);
            if (values.type == PaymentViewType::red)
                takeText(values.secondNumber, entity.creditorAgentAccountID());
            values.countryCode = countryOf(creditor);
        }
        return;
    case PaymentViewType::national:
        values.firstAddress = texts(creditor);
        values.secondAddress = texts(bank);
        takeText(values.secondNumber, entity.creditorAgentAccountID());
        values.countryCode = countryOf(creditor, bank);
        return;
    case PaymentViewType::international:
        values.firstAddress = texts(creditor);
        values.secondAddress = texts(bank);
        values.countryCode = countryOf(bank);
        values.creditorCountryCode = countryOf(creditor);
        return;
    case PaymentViewType::internationalCash:
        return;
    case PaymentViewType::qr:
        values.secondAddress = texts(entity.ultimateDebtorAddress());
        values.firstAddress = texts(creditor);
        values.thirdHiddenAddress = texts(entity.ultimateCreditorAddress());
        values.countryCode = countryOf(creditor, bank);
        return;
    }
}

// Whether the form writes the creditor's country, and so is judged by it: every payment's but
// a cash transfer's, which names no creditor.
bool judgesCreditorCountry(const PaymentViewModel::Value &value, PaymentViewType type)
{
    if (value.isTemplate())
        return false;
    switch (type) {
    case PaymentViewType::orange:
    case PaymentViewType::red:
    case PaymentViewType::national:
    case PaymentViewType::international:
    case PaymentViewType::qr:
        return true;
    case PaymentViewType::internationalCash:
        return false;
    }
    return false;
}

// The country the form of \a type finds for a stored creditor's address without one, as its
// model does once loaded: the postal code's, or on the form abroad the directory's for its town.
std::optional<QString> foundCountry(PaymentViewType type, const ::tarnwick::Address &creditor)
{
    switch (type) {
    case PaymentViewType::orange:
    case PaymentViewType::red:
    case PaymentViewType::national:
        return AddressViewModel::postalCodeCountry(creditor.postalCode());
    case PaymentViewType::qr:
        // A bill's creditor an earlier build stored without a country went to the bank so: only
        // what its postal code and town show together names one.
        return AddressViewModel::billCountry(creditor.postalCode().value_or(QString()),
                                             creditor.city().value_or(QString()));
    case PaymentViewType::international:
        return AddressViewModel::listedCountryCode(creditor.postalCode().value_or(QString()),
                                                   creditor.city().value_or(QString()));
    case PaymentViewType::internationalCash:
        return std::nullopt;
    }
    return std::nullopt;
}

// Whether the stored creditor has an address without a country, and its form finds none: the
// country first, since nearly every payment has one and its address is then not read again.
bool isStoredCountryMissing(PaymentViewType type, const ::tarnwick::Address *creditor)
{
    return countryOf(creditor).trimmed().isEmpty() && texts(creditor).hasContent() &&
           !foundCountry(type, *creditor);
}

// The country the model will store with the creditor's address, as `writeAddresses` does.
bool isCreditorCountryMissing(const PaymentViewModel &model)
{
    const AddressViewModel *creditor = model.firstAddress();
    const bool isSlip =
        model.type() == PaymentViewType::orange || model.type() == PaymentViewType::red;
    if (isSlip && model.secondAddress() && model.secondAddress()->hasContent())
        creditor = model.secondAddress();
    // A template needs no country, but one given with its creditor is not dropped unseen by a
    // new postal code: it is asked for as the payment's form asks for it.
    if (model.value().isTemplate())
        return creditor && model.type() != PaymentViewType::international &&
               model.type() != PaymentViewType::internationalCash &&
               creditor->contradictedCountry().has_value();
    if (!judgesCreditorCountry(model.value(), model.type()))
        return false;
    if (!creditor || !creditor->hasContent())
        return false;
    // A stored QR payment is judged as the list and the order step judge it while its creditor
    // stays as stored: one an earlier build stored without the country went to the bank so.
    // Changed, it is asked only where its postal code names no country, as one typed: four
    // digits the directory does not list its town under leave it without one, as it went.
    if (model.type() == PaymentViewType::qr) {
        const BasePayment *entity = model.value().entity();
        const ::tarnwick::Address *stored = entity ? entity->creditorAddress() : nullptr;
        if (stored && countryOf(stored).trimmed().isEmpty() && texts(stored) == *texts(creditor))
            return false;
    }
    using Guess = AddressViewModel::CountryGuess;
    const bool abroad = model.type() == PaymentViewType::international;
    if (abroad && !model.creditorCountryCode().trimmed().isEmpty())
        return false;
    const std::optional<QString> country =
        creditor->guessedCountry(abroad ? Guess::listedTown : Guess::postalCode);
    return !country || country->trimmed().isEmpty();
}

} // namespace

bool PaymentCheckValues::Address::hasContent() const
{
    return !city.isEmpty() || !name.isEmpty() || !postalCode.isEmpty() || !street.isEmpty() ||
           !buildingNo.isEmpty();
}

PaymentCheckValues PaymentCheckValues::of(const PaymentViewModel &model)
{
    Values values;
    values.value = model.value();
    values.debitAccount = model.debitAccount();
    values.firstNumber = model.firstNumber();
    values.secondNumber = model.secondNumber();
    values.amount = model.amount();
    values.currencyCode = model.currencyCode();
    values.executionDate = model.executionDate();
    values.creditorCountryCode = model.creditorCountryCode();
    values.countryCode = model.countryCode();
    values.referenceNumber = model.referenceNumber();
    values.creditorAgentID = model.creditorAgentID();
    values.isCreditorAgentIDIsBIC = model.isCreditorAgentIDIsBIC();
    values.isUrgent = model.isUrgent();
    values.fee = model.fee();
    values.type = model.type();
    values.firstAddress = texts(model.firstAddress());
    values.secondAddress = texts(model.secondAddress());
    values.thirdHiddenAddress = texts(model.thirdHiddenAddress());
    values.creditorCountryMissing = isCreditorCountryMissing(model);
    // A bank named by an address the postal directory lists is stored with its country.
    if (values.type == PaymentViewType::international && !values.isCreditorAgentIDIsBIC &&
        values.countryCode.trimmed().isEmpty())
        values.countryCode = PaymentViewModel::bankCountryOf(model.secondAddress());
    return values;
}

PaymentCheckValues PaymentCheckValues::loaded(const PaymentViewModel::Value &value,
                                              platform::ObjectContext &context)
{
    Values values;
    values.value = value;
    const BasePayment *entity = value.entity();
    if (!entity)
        return values;
    context.performAndWait([&] {
        if (value.isTemplate()) {
            // A template keeps the moment its model was made.
            values.executionDate = platform::Clock::now();
        } else {
            const Payment *payment = value.payment();
            values.debitAccount = payment->debitAccount();
            const std::optional<QDateTime> date = payment->executionDate();
            values.executionDate = date ? *date : defaultExecutionDate(&context);
        }
        values.currencyCode = entity->currency().value_or(QString());
        if (const std::optional<platform::Decimal> amount = entity->amount();
            amount && *amount > platform::Decimal())
            values.amount = *amount;
        values.type = viewType(entity->rawViewType());
        takeText(values.firstNumber, entity->creditorAccountID());
        readAddresses(values, *entity);
        takeText(values.creditorAgentID, entity->creditorAgentID());
        values.isUrgent = entity->rawServiceLevelCode() == rawValue(ServiceLevel::urgp);
        values.fee = entity->rawChargeBearer();
        takeText(values.referenceNumber, entity->referenceNumber());
        values.isCreditorAgentIDIsBIC = entity->isCreditorAgentBIC();
        // A payment stored without its creditor's country is judged as its form judges it once
        // opened. A stored QR payment is not judged by its country: bills name theirs, and one
        // that an earlier build stored without it went to the bank so.
        if (values.type != PaymentViewType::qr && judgesCreditorCountry(value, values.type))
            values.creditorCountryMissing =
                isStoredCountryMissing(values.type, entity->creditorAddress());
    });
    return values;
}

std::optional<QString> creditorCountryAsSaved(const BasePayment &payment)
{
    const PaymentViewType type = viewType(payment.rawViewType());
    const ::tarnwick::Address *creditor = payment.creditorAddress();
    if (!creditor || type == PaymentViewType::internationalCash)
        return std::nullopt;
    if (const QString stored = countryOf(creditor); !stored.trimmed().isEmpty())
        return stored;
    return foundCountry(type, *creditor);
}

bool needsCreditorCountry(const Payment &payment)
{
    // The list asks this of every row it paints or sorts by: the postal directory's answers are
    // kept for the turn, unless a run keeps them already.
    const PostalDirectoryAnswers::Scope turn(
        PostalDirectoryAnswers::current() ? nullptr : PostalDirectoryAnswers::ofThisTurn());
    const PaymentViewType type = viewType(payment.rawViewType());
    return type != PaymentViewType::qr &&
           judgesCreditorCountry(PaymentViewModel::Value::forPayment(nullptr), type) &&
           isStoredCountryMissing(type, payment.creditorAddress());
}

} // namespace tarnwick
