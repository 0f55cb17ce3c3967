#include "paymentvalidator.h"

#include "accountnumbervalidator.h"
#include "bankpaymentrules.h"
#include "calendardays.h"
#include "externaldataibanformatsprovider.h"
#include "ibanvalidator.h"
#include "postaccountnumbervalidator.h"
#include "qrreferencevalidator.h"
#include "sepaviewmodelchecker.h"

#include "clearingsystem.h"
#include "dtarecordrules.h"
#include "masterdatacontext.h"
#include "masterdatalookups.h"
#include "paymentchecklookups.h"
#include "postaldirectoryanswers.h"
#include "paymentcheckvalues.h"
#include "paymentorderability.h"
#include "paymenttext.h"

#include <model/basepayment.h>
#include <model/debitaccount.h>
#include <model/debitaccountcodes.h>
#include <model/storedcodes.h>
#include <platform/clock.h>
#include <rules/debitaccountibanvalidator.h>
#include <resources/localizedstrings.h>
#include <rules/paymentviewmodel.h>

#include <QSemaphore>

#include <atomic>
#include <memory>

using namespace Qt::StringLiterals;

namespace tarnwick {

namespace {

using Error = PaymentValidator::Error;
using Errors = PaymentValidator::Errors;

/// Adds a failure only when it was asked for.
class Result {
public:
    explicit Result(const Errors &checks)
        : m_checks(checks)
    {}

    void fail(Error error)
    {
        if (m_checks.contains(error))
            m_errors.insert(error);
    }
    void failWhen(bool condition, Error error)
    {
        if (condition)
            fail(error);
    }
    bool asks(Error error) const { return m_checks.contains(error); }
    Errors takeErrors() { return std::move(m_errors); }

private:
    const Errors &m_checks;
    Errors m_errors;
};

QString withoutSpaces(QString text)
{
    return text.remove(u' ');
}

using AddressTexts = std::optional<PaymentCheckValues::Address>;

void checkAddress(Result &result, const AddressTexts &address, Error name, Error city,
                  std::optional<Error> zip)
{
    // A name of blanks or of signs the bank files cannot carry is no name to the bank.
    result.failWhen(!address || !BankPaymentRules::hasWritableName(address->name), name);
    result.failWhen(!address || address->city.isEmpty(), city);
    if (zip)
        result.failWhen(!address || address->postalCode.isEmpty(), *zip);
}

void checkFirstAddress(Result &result, const PaymentCheckValues &model, bool withZIP = true)
{
    checkAddress(result, model.firstAddress, Error::firstAddressName, Error::firstAddressCity,
                 withZIP ? std::optional(Error::firstAddressZIP) : std::nullopt);
}

void checkSecondAddress(Result &result, const PaymentCheckValues &model, bool withZIP = true)
{
    checkAddress(result, model.secondAddress, Error::secondAddressName, Error::secondAddressCity,
                 withZIP ? std::optional(Error::secondAddressZIP) : std::nullopt);
}

bool hasContent(const AddressTexts &address)
{
    return address && address->hasContent();
}

/// Whether the debit-account check accepts \a number: a Swiss or Liechtenstein IBAN of a bank
/// the master data knows. Any failure it reports, and no answer within the check's limit, count
/// as not accepted.
bool isAcceptedIBAN(const QString &number, const DebitAccountIBANValidator &validator)
{
    // Shared with the completion, which may still be running when the wait ends.
    struct Box {
        QSemaphore answered;
        std::atomic<bool> accepted = false;
    };
    auto box = std::make_shared<Box>();
    validator.validate(number, DebitAccountIBANValidator::CheckFormat::Yes,
                       [box](const DebitAccountIBANValidator::Result &result) {
                           box->accepted = result.has_value();
                           box->answered.release();
                       });
    if (!box->answered.tryAcquire(1, int(validator.answerLimit().count())))
        return false;
    return box->accepted;
}

void checkDates(Result &result, const PaymentCheckValues &model)
{
    const Payment *stored = model.value.payment();
    const std::optional<QDateTime> storedDate =
        stored ? stored->executionDate() : std::optional<QDateTime>();
    result.failWhen(!storedDate, Error::emptyDate);

    // Reading the clock and the time zone costs more than the rest of a stored payment's check:
    // done only for the checks asked for.
    const QDateTime date = model.executionDate;
    if (result.asks(Error::dateInPast)) {
        const bool isSettled = stored && (stored->paymentGroup() || stored->inArchive());
        if (!isSettled)
            result.failWhen(date < platform::Clock::now() && !isWithinToday(date),
                            Error::dateInPast);
    }
    if (result.asks(Error::weekendDate))
        result.failWhen(isWeekend(date), Error::weekendDate);
}

std::optional<DebitAccountFormat> debitAccountFormatOf(const PaymentCheckValues &model)
{
    const DebitAccount *account = model.debitAccount;
    return account ? debitAccountFormat(account->rawFormat()) : std::nullopt;
}

void checkPaymentFields(Result &result, const PaymentCheckValues &model)
{
    // NaN compares false both ways, so "not above zero" catches it.
    const platform::Decimal amount = model.amount;
    result.failWhen(!(amount.toDouble() > 0.0), Error::littleAmount);
    const QString currency = model.currencyCode;
    result.failWhen(amount > BankPaymentRules::biggestAmount(currency), Error::bigAmount);
    result.failWhen(
        !BankPaymentRules::hasAllowedDecimals(amount, currency, debitAccountFormatOf(model)),
        Error::amountDecimals);
    result.failWhen(currency.isEmpty(), Error::currencyEmpty);
    result.failWhen(!currency.isEmpty() && !BankPaymentRules::isKnownCurrency(currency.toUpper()),
                    Error::currencyNotAccepted);
    result.failWhen(model.type == PaymentViewType::qr && !currency.isEmpty() &&
                        !BankPaymentRules::isQRCurrency(currency.toUpper()),
                    Error::currencyNotAccepted);
    result.failWhen(!model.debitAccount, Error::debitAccountNil);
}

void checkAccount(Result &result, const PaymentCheckValues &model,
                  const std::shared_ptr<const IBANFormatsProvider> &ibanFormats)
{
    if (!result.asks(Error::firstNumberNotPost) && !result.asks(Error::firstNumberInvalid) &&
        !result.asks(Error::currencyInvalid) && !result.asks(Error::firstNumberEmpty))
        return;
    if (const auto error = PaymentValidator::checkFirstNumber(model.type, model.firstNumber,
                                                              model.currencyCode, ibanFormats))
        result.fail(*error);
}

// The longest clearing number of the creditor's bank the pain.001 schema takes.
constexpr qsizetype longestMemberIdentification = 35;

void checkClearingNumber(Result &result, const PaymentCheckValues &model,
                         const std::shared_ptr<const IBANFormatsProvider> &ibanFormats)
{
    if (!result.asks(Error::clearingNumber))
        return;
    const QString clearing = withoutSpaces(model.creditorAgentID);
    const DebitAccount *account = model.debitAccount;
    if (clearing.isEmpty() || !account)
        return;
    qsizetype width = longestMemberIdentification;
    if (account->rawFormat() == qint32(DebitAccountFormat::dta)) {
        const std::optional<DTARecordType> record = PaymentValidator::dtaRecord(model, ibanFormats);
        const std::optional<qsizetype> recordWidth =
            record ? dtaClearingWidth(*record) : std::nullopt;
        if (!recordWidth)
            return;
        width = *recordWidth;
    }
    // Measured as the writers write it.
    result.failWhen(sanitizedPaymentText(clearing).size() > width, Error::clearingNumber);
}

// Complete means that the file of its debit account takes the payment as it is stored.
void checkFile(Result &result, const PaymentCheckValues &model,
               const std::shared_ptr<const IBANFormatsProvider> &ibanFormats)
{
    const Payment *stored = model.value.payment();
    if (!result.asks(Error::fileRefusal) || !stored)
        return;
    result.failWhen(!PaymentOrderability::judge(*stored, ibanFormats,
                                                model.lookups ? model.lookups->sepaArea() : nullptr)
                         .isOrderable(),
                    Error::fileRefusal);
}

void checkOrange(Result &result, const PaymentCheckValues &model)
{
    const QString reference = withoutSpaces(model.referenceNumber);
    const bool templateWithoutReference = model.value.isTemplate() && reference.isEmpty();
    result.failWhen(!templateWithoutReference && !BankPaymentRules::isISRReference(reference),
                    Error::referenceNumber);
    if (hasContent(model.secondAddress))
        checkFirstAddress(result, model);
}

void checkRed(Result &result, const PaymentCheckValues &model,
              const DebitAccountIBANValidator *ibanValidator)
{
    const bool hasBeneficiary = hasContent(model.secondAddress);
    const QString number = model.secondNumber;
    result.failWhen(hasBeneficiary && number.isEmpty(), Error::secondNumberEmpty);
    if (hasBeneficiary || !number.isEmpty())
        checkSecondAddress(result, model);
    if (!number.isEmpty()) {
        // Made only when needed: it builds a formatter over the master data.
        std::optional<DebitAccountIBANValidator> own;
        if (!ibanValidator)
            ibanValidator = &own.emplace();
        if (!isAcceptedIBAN(number, *ibanValidator))
            result.fail(Error::secondNumberInvalid);
    }
    checkFirstAddress(result, model);
}

// Whether an international payment goes as a SEPA payment, whose IBAN names the creditor's
// bank: it needs neither a BIC nor the bank's address. Its date and charges do not decide it.
bool goesAsSEPA(const PaymentCheckValues &model)
{
    return SEPAViewModelChecker::qualifies(model);
}

// A Swiss or Liechtenstein IBAN holds its bank's clearing number, which the files carry in
// place of a BIC or the bank's address, in any form and any currency.
bool isSwissIBAN(const QString &number,
                 const std::shared_ptr<const IBANFormatsProvider> &ibanFormats)
{
    return IBANValidator({u"CH"_s, u"LI"_s}, ibanFormats).isValid(number);
}

void checkInternational(Result &result, const PaymentCheckValues &model,
                        const std::shared_ptr<const IBANFormatsProvider> &ibanFormats)
{
    const QString agent = withoutSpaces(model.creditorAgentID);
    // Neither a SEPA payment nor one to a Swiss IBAN needs its bank named apart.
    const auto bankIsNamed = [&] {
        return goesAsSEPA(model) || isSwissIBAN(model.firstNumber, ibanFormats);
    };
    if (model.isCreditorAgentIDIsBIC) {
        // A BIC typed is checked whatever the payment.
        if (!agent.isEmpty() || !bankIsNamed())
            result.failWhen(!BankPaymentRules::isBIC(model.creditorAgentID), Error::bic);
    } else {
        // A bank named by its address is named with its country, whatever the payment.
        result.failWhen(!model.value.isTemplate() && model.secondAddress &&
                            model.secondAddress->hasContent() &&
                            model.countryCode.trimmed().isEmpty(),
                        Error::bankCountry);
    }
    if (!model.isCreditorAgentIDIsBIC && !bankIsNamed()) {
        checkSecondAddress(result, model, false);
        // A national bank number is read in the clearing system of the bank's country: one
        // that has not its form names no bank there.
        result.failWhen(PaymentValidator::clearingCodeMessage(model).has_value(),
                        Error::clearingNumber);
    }
    checkFirstAddress(result, model, false);
}

// Whether the creditor's account of a national payment names its bank: a Swiss or
// Liechtenstein IBAN holds the bank's clearing number, which the files carry in place of its
// address; else a clearing number the bank master knows.
bool namesItsBank(const PaymentCheckValues &model,
                  const std::shared_ptr<const IBANFormatsProvider> &ibanFormats)
{
    if (isSwissIBAN(model.firstNumber, ibanFormats))
        return true;
    bool isNumber = false;
    const qint32 clearing = withoutSpaces(model.creditorAgentID).toInt(&isNumber);
    platform::ObjectContext *masterData = masterDataViewContext();
    if (!isNumber || !masterData)
        return false;
    const auto record = fetchBankRecord(clearing, *masterData);
    return record && *record;
}

void checkQR(Result &result, const PaymentCheckValues &model)
{
    // The account decides the kind of reference: a QR-IBAN takes only a QR reference, any
    // other IBAN a creditor reference or none.
    const QString reference = withoutSpaces(model.referenceNumber);
    const bool isCreditorReference = reference.left(2).toUpper() == u"RF"_s;
    const bool referenceIsValid = isCreditorReference
                                      ? BankPaymentRules::isCreditorReference(reference)
                                      : BankPaymentRules::isQRReference(reference);
    result.failWhen(!reference.isEmpty() && !referenceIsValid, Error::referenceNumber);
    const bool isQRIBAN = BankPaymentRules::isQRIBAN(model.firstNumber);
    const bool isQRReference = !reference.isEmpty() && !isCreditorReference;
    // A template may leave the reference to each payment made from it.
    const bool templateWithoutReference = model.value.isTemplate() && reference.isEmpty();
    result.failWhen(isQRIBAN != isQRReference && !templateWithoutReference,
                    Error::referenceTypeMismatch);
    checkFirstAddress(result, model);
}

// Asked for once per payment judged: built once, and read in place where it is the checks.
const Errors &everyCheck()
{
    static const Errors all = [] {
        Errors checks;
        for (qint32 raw = qint32(Error::dateInPast); raw <= qint32(Error::bankCountry); ++raw)
            checks.insert(checks.end(), Error(raw));
        return checks;
    }();
    return all;
}

const Errors &everyStoredCheck()
{
    static const Errors stored = [] {
        Errors checks = everyCheck();
        checks.erase(Error::dateInPast);
        checks.erase(Error::weekendDate);
        return checks;
    }();
    return stored;
}

} // namespace

Errors PaymentValidator::allChecks()
{
    return everyCheck();
}

Errors PaymentValidator::storedChecks()
{
    return everyStoredCheck();
}

Errors PaymentValidator::validate(const PaymentViewModel &model, const Errors &checks)
{
    return validate(PaymentCheckValues::of(model), checks, nullptr, nullptr);
}

Errors PaymentValidator::validate(const PaymentViewModel &model, const Errors &checks,
                                  const DebitAccountIBANValidator &ibanValidator)
{
    return validate(PaymentCheckValues::of(model), checks, &ibanValidator, nullptr);
}

Errors PaymentValidator::validate(const PaymentViewModel &model, const Errors &checks,
                                  const DebitAccountIBANValidator &ibanValidator,
                                  const std::shared_ptr<const IBANFormatsProvider> &ibanFormats)
{
    return validate(PaymentCheckValues::of(model), checks, &ibanValidator, ibanFormats);
}

Errors PaymentValidator::validate(const PaymentCheckValues &values, const Errors &checks)
{
    return validate(values, checks, nullptr, nullptr);
}

Errors PaymentValidator::validate(const PaymentCheckValues &values, const Errors &checks,
                                  const DebitAccountIBANValidator &ibanValidator,
                                  const std::shared_ptr<const IBANFormatsProvider> &ibanFormats)
{
    return validate(values, checks, &ibanValidator, ibanFormats);
}

Errors PaymentValidator::validate(const PaymentCheckValues &model, const Errors &checks,
                                  const DebitAccountIBANValidator *ibanValidator,
                                  std::shared_ptr<const IBANFormatsProvider> ibanFormats)
{
    if (!ibanFormats)
        ibanFormats = ExternalDataIBANFormatsProvider::shared();
    Result result(checks);
    // Templates carry no date, amount, currency or account of their own to judge.
    if (!model.value.isTemplate()) {
        checkDates(result, model);
        checkPaymentFields(result, model);
    }
    checkAccount(result, model, ibanFormats);
    checkClearingNumber(result, model, ibanFormats);
    if (!model.value.isTemplate())
        checkFile(result, model, ibanFormats);
    result.failWhen(model.creditorCountryMissing, Error::creditorCountry);
    switch (model.type) {
    case PaymentViewType::orange:
        checkOrange(result, model);
        break;
    case PaymentViewType::red:
        checkRed(result, model, ibanValidator);
        break;
    case PaymentViewType::national:
        checkFirstAddress(result, model);
        // The bank's address only where nothing else names the bank.
        if (!namesItsBank(model, ibanFormats))
            checkSecondAddress(result, model);
        break;
    case PaymentViewType::international:
        checkInternational(result, model, ibanFormats);
        break;
    case PaymentViewType::internationalCash:
        break;
    case PaymentViewType::qr:
        checkQR(result, model);
        break;
    }
    return result.takeErrors();
}

std::optional<Error> PaymentValidator::checkFirstNumber(PaymentViewType type, const QString &number,
                                                        const QString &currency)
{
    return checkFirstNumber(type, number, currency, ExternalDataIBANFormatsProvider::shared());
}

std::optional<Error>
PaymentValidator::checkFirstNumber(PaymentViewType type, const QString &number,
                                   const QString &currency,
                                   const std::shared_ptr<const IBANFormatsProvider> &ibanFormats)
{
    switch (type) {
    case PaymentViewType::orange:
        switch (AccountNumberValidator::checkOrangeSlipAccount(number, currency)) {
        case AccountNumberValidator::Result::mismatch:
        case AccountNumberValidator::Result::invalid:
            return Error::firstNumberInvalid;
        case AccountNumberValidator::Result::wrongCurrency:
            return Error::currencyInvalid;
        case AccountNumberValidator::Result::valid:
            return std::nullopt;
        }
        return std::nullopt;
    case PaymentViewType::red:
        switch (AccountNumberValidator::checkRedSlipAccount(number)) {
        case AccountNumberValidator::Result::mismatch:
            return Error::firstNumberNotPost;
        case AccountNumberValidator::Result::invalid:
            return Error::firstNumberInvalid;
        case AccountNumberValidator::Result::wrongCurrency:
        case AccountNumberValidator::Result::valid:
            return std::nullopt;
        }
        return std::nullopt;
    case PaymentViewType::national:
    case PaymentViewType::qr: {
        const IBANValidator validator({u"CH"_s, u"LI"_s}, ibanFormats);
        return validator.isValid(number) ? std::nullopt : std::optional(Error::firstNumberInvalid);
    }
    case PaymentViewType::international:
    case PaymentViewType::internationalCash: {
        if (number.isEmpty())
            return Error::firstNumberEmpty;
        // An account written as an IBAN is meant as one; one that fails its check would reach
        // the bank as some other kind of account.
        if (!BankPaymentRules::looksLikeIBAN(number))
            return std::nullopt;
        const IBANValidator validator({}, ibanFormats);
        return validator.isValid(number) ? std::nullopt : std::optional(Error::firstNumberInvalid);
    }
    }
    return std::nullopt;
}

std::optional<DTARecordType>
PaymentValidator::dtaRecord(const PaymentViewModel &model,
                            const std::shared_ptr<const IBANFormatsProvider> &ibanFormats)
{
    return dtaRecord(PaymentCheckValues::of(model), ibanFormats);
}

std::optional<DTARecordType>
PaymentValidator::dtaRecord(const PaymentCheckValues &model,
                            const std::shared_ptr<const IBANFormatsProvider> &ibanFormats)
{
    const DebitAccount *account = model.debitAccount;
    if (!account || account->rawFormat() != qint32(DebitAccountFormat::dta))
        return std::nullopt;
    // The kind the payment is stored with, as saving decides it.
    const QString currency = model.currencyCode.toLower();
    const bool isDomesticCurrency = currency == u"chf"_s || currency == u"eur"_s;
    PaymentKind kind = PaymentKind::isr;
    bool hasAgentAddress = false;
    switch (model.type) {
    case PaymentViewType::orange:
        kind = PaymentKind::isr;
        break;
    case PaymentViewType::red:
        kind = hasContent(model.secondAddress) || !model.secondNumber.isEmpty() ? PaymentKind::is2
                                                                                : PaymentKind::is1;
        break;
    case PaymentViewType::national: {
        kind = isDomesticCurrency ? PaymentKind::iban : PaymentKind::foreignCurrency;
        const AddressTexts &bank = model.secondAddress;
        hasAgentAddress =
            bank && (!bank->name.isEmpty() || !bank->postalCode.isEmpty() || !bank->city.isEmpty());
        break;
    }
    case PaymentViewType::qr:
        kind = isDomesticCurrency ? PaymentKind::iban : PaymentKind::foreignCurrency;
        break;
    case PaymentViewType::international:
        // A SEPA payment goes into the same record as any other to a valid IBAN.
        kind = PaymentKind::foreign;
        break;
    case PaymentViewType::internationalCash:
        return std::nullopt;
    }
    // The forms of Swiss IBANs take no other account, so theirs counts as valid here: an
    // account still being typed must not move the payment into another record.
    const bool takesOnlyIBANs =
        model.type == PaymentViewType::national || model.type == PaymentViewType::qr;
    const auto record = dtaRecordType(
        kind, currency,
        [&] { return takesOnlyIBANs || IBANValidator({}, ibanFormats).isValid(model.firstNumber); },
        hasAgentAddress);
    return record ? std::optional(*record) : std::nullopt;
}

bool PaymentValidator::isDone(Payment &payment)
{
    platform::ObjectContext *context = payment.context();
    if (!context)
        return false;
    return validate(
               PaymentCheckValues::loaded(PaymentViewModel::Value::forPayment(&payment), *context),
               everyStoredCheck())
        .empty();
}

bool PaymentValidator::isDone(Payment &payment, const PaymentCheckLookups &lookups)
{
    platform::ObjectContext *context = payment.context();
    if (!context)
        return false;
    const PostalDirectoryAnswers::Scope postalDirectory(&lookups.postalDirectory());
    PaymentCheckValues values =
        PaymentCheckValues::loaded(PaymentViewModel::Value::forPayment(&payment), *context);
    values.lookups = &lookups;
    return validate(values, everyStoredCheck(), &lookups.bankCheck(), lookups.ibanFormats())
        .empty();
}

PaymentValidator::Errors PaymentValidator::storedFailures(Payment &payment)
{
    platform::ObjectContext *context = payment.context();
    if (!context)
        return {};
    Errors failed = validate(
        PaymentCheckValues::loaded(PaymentViewModel::Value::forPayment(&payment), *context),
        everyStoredCheck());
    // The model puts a default date in place of a missing one; the stored payment tells.
    if (!payment.executionDate())
        failed.insert(Error::emptyDate);
    return failed;
}

QString PaymentValidator::amountDecimalsMessage(const QString &currency,
                                                std::optional<DebitAccountFormat> format)
{
    const QString code = currency.toUpper();
    const std::optional<int> digits = BankPaymentRules::minorUnits(code);
    if (!digits)
        return LocalizedStrings::lookup(messageKey(Error::amountDecimals));
    QString key = u"create_payments.error.amount_decimals.currency"_s;
    if (*digits == 0)
        key = u"create_payments.error.amount_decimals.none"_s;
    else if (format == DebitAccountFormat::dta && *digits > 2)
        key = u"create_payments.error.amount_decimals.dta"_s;
    return LocalizedStrings::lookup(key)
        .replace(u"${CURRENCY}"_s, code)
        .replace(u"${DIGITS}"_s, QString::number(*digits));
}

std::optional<QString> PaymentValidator::clearingCodeMessage(const PaymentViewModel &model)
{
    return clearingCodeMessage(PaymentCheckValues::of(model));
}

std::optional<QString> PaymentValidator::clearingCodeMessage(const PaymentCheckValues &model)
{
    if (model.type != PaymentViewType::international || model.isCreditorAgentIDIsBIC)
        return std::nullopt;
    const QString agent = withoutSpaces(model.creditorAgentID);
    const std::optional<ClearingSystem> system = ClearingSystem::of(model.countryCode);
    if (agent.isEmpty() || !system || system->fits(agent))
        return std::nullopt;
    return LocalizedStrings::lookup(u"create_payments.error.clearing_code"_s)
        .replace(u"${SYSTEM}"_s, system->name)
        .replace(u"${CODE}"_s, system->code)
        .replace(u"${FORM}"_s, system->form());
}

QString PaymentValidator::messageKey(Error error)
{
    switch (error) {
    case Error::dateInPast:
        return u"create_payments.error.execution_date_in_past"_s;
    case Error::weekendDate:
        return u"create_payments.error.weekend_date"_s;
    case Error::emptyDate:
        return u"create_payments.error.invalid_execution_date"_s;
    case Error::littleAmount:
        return u"create_payments.error.little_amount"_s;
    case Error::bigAmount:
        return u"create_payments.error.big_amount"_s;
    case Error::amountDecimals:
        return u"create_payments.error.amount_decimals"_s;
    case Error::currencyInvalid:
        return u"create_payments.error.orange.currency_invalid"_s;
    case Error::currencyEmpty:
        return u"create_payments.error.currency"_s;
    case Error::currencyNotAccepted:
        return u"create_payments.error.currency_not_accepted"_s;
    case Error::firstNumberInvalid:
    case Error::firstNumberEmpty:
        return u"create_payments.error.account"_s;
    case Error::firstNumberNotPost:
        return u"create_payments.error.red.account_not_post"_s;
    case Error::debitAccountNil:
        return u"create_payments.error.debit_account"_s;
    case Error::secondNumberEmpty:
        return u"create_payments.error.red.iban_undefined"_s;
    case Error::secondNumberInvalid:
        return u"debit_account.account_number.is_invalid"_s;
    case Error::referenceNumber:
        return u"create_payments.error.orange.reference_invalid"_s;
    case Error::referenceTypeMismatch:
        return u"create_payments.error.qr.reference_type"_s;
    case Error::firstAddressName:
    case Error::secondAddressName:
        return u"create_payments.error.name"_s;
    case Error::firstAddressCity:
    case Error::secondAddressCity:
        return u"create_payments.error.city"_s;
    case Error::firstAddressZIP:
    case Error::secondAddressZIP:
        return u"create_payments.error.postal_code"_s;
    case Error::bic:
        return u"create_payments.error.international.bic"_s;
    case Error::clearingNumber:
        return u"create_payments.error.clearing_number"_s;
    case Error::fileRefusal:
        return u"payments.export.reason.not_orderable"_s;
    case Error::creditorCountry:
        return u"create_payments.error.creditor_country"_s;
    case Error::bankCountry:
        return u"create_payments.error.bank_country"_s;
    }
    return {};
}

} // namespace tarnwick
