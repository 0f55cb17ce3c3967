#include "accountswitchrefusal.h"

#include "regionname.h"

#include <model/debitaccount.h>
#include <model/storedcodes.h>
#include <resources/localizedstrings.h>
#include <rules/izvutils.h>
#include <rules/masterdatacontext.h>
#include <rules/paymentviewmodel.h>

#include <QStringList>

using namespace Qt::StringLiterals;

namespace tarnwick {

namespace {

bool containsCode(const QStringList &codes, const QString &code)
{
    return codes.contains(code, Qt::CaseInsensitive);
}

bool isInternational(const PaymentViewModel &model)
{
    return model.type() == PaymentViewType::international ||
           model.type() == PaymentViewType::internationalCash;
}

// The bank's country is a field of the form only where the bank is given by its address; with a
// BIC the form shows the payee's country alone.
bool isBankGivenByBIC(const PaymentViewModel &model)
{
    return model.isCreditorAgentIDIsBIC() && model.type() == PaymentViewType::international;
}

QString countryText(const QString &code)
{
    const QString name = regionName(code);
    return LocalizedStrings::internationalAccountSwitchCountry(name.isEmpty() ? code.toUpper()
                                                                              : name);
}

/// The fees and the urgency the form resets when the payment is paid from \a account in
/// \a currency to the bank in \a country: a postal account lets the payer bear all fees, or pay
/// urgently, only where its master data says so; urgency needs an ISO file.
QStringList refusedOptions(const PaymentViewModel &model, const DebitAccount &account,
                           bool isPostFinance, const IZVUtils &izv, const QString &country,
                           const QString &currency)
{
    QStringList refused;
    const QString accountCurrency = account.currency().value_or(QString());
    const qint32 fee = model.fee();
    const bool keepsFee =
        !isPostFinance || fee == rawValue(ChargeBearer::shar) ||
        (fee == rawValue(ChargeBearer::debt) &&
         izv.ourCostCondition(accountCurrency, country, currency) == IZVUtils::Condition::allowed);
    if (!keepsFee && (fee == rawValue(ChargeBearer::debt) || fee == rawValue(ChargeBearer::cred))) {
        refused.append(LocalizedStrings::formatValue(
            u"international.account_switch.fees"_s,
            LocalizedStrings::lookup(fee == rawValue(ChargeBearer::debt)
                                         ? u"create_payments.international.fees.debtor"_s
                                         : u"create_payments.international.fees.creditor"_s)));
    }
    const bool keepsUrgency =
        !model.isUrgent() ||
        (account.format() == DebitAccountFormat::iso &&
         (!isPostFinance || izv.isUrgentAllowed(accountCurrency, country, currency)));
    if (!keepsUrgency)
        refused.append(LocalizedStrings::lookup(u"international.account_switch.urgent"_s));
    return refused;
}

bool isPostFinanceAccount(const DebitAccount &account, platform::ObjectContext *masterData)
{
    return masterData && account.isPostFinanceAccount(*masterData);
}

} // namespace

std::optional<QString> accountSwitchRefusal(const PaymentViewModel &model,
                                            const DebitAccount &account)
{
    if (!isInternational(model))
        return std::nullopt;
    platform::ObjectContext *masterData = masterDataViewContext();
    const bool isPostFinance = isPostFinanceAccount(account, masterData);
    const IZVUtils izv(masterData);
    const QString accountCurrency = account.currency().value_or(QString());
    const bool byBIC = isBankGivenByBIC(model);
    QStringList refused;
    // Where the payment would stand after the switch, as the form then sets it: a refused
    // country falls back to the other country of the form if offered, a refused currency to the
    // account's own. Only what the form shows is named.
    const QString bankCountry = model.countryCode();
    const QString payeeCountry = model.creditorCountryCode();
    QString country = bankCountry;
    QString currency = model.currencyCode();
    if (isPostFinance) {
        const QStringList countries = izv.countries(accountCurrency);
        const auto offered = [&countries](const QString &code) {
            return code.isEmpty() || containsCode(countries, code);
        };
        if (!offered(payeeCountry))
            refused.append(countryText(payeeCountry));
        if (!byBIC && !offered(bankCountry) &&
            bankCountry.compare(payeeCountry, Qt::CaseInsensitive) != 0)
            refused.append(countryText(bankCountry));
        if (!offered(bankCountry))
            country = containsCode(countries, payeeCountry) ? payeeCountry : QString();
        const QString payee =
            offered(payeeCountry)
                ? payeeCountry
                : (containsCode(countries, bankCountry) ? bankCountry : QString());
        // The currencies follow the country the payment goes to, as the currency popup offers
        // them.
        const bool keepsDestination = offered(byBIC ? payeeCountry : bankCountry);
        QString destination = byBIC ? payee : country;
        if (destination.isEmpty())
            destination = u"CH"_s;
        if (!currency.isEmpty() &&
            (!keepsDestination ||
             !containsCode(izv.currencies(accountCurrency, destination), currency))) {
            refused.append(
                LocalizedStrings::internationalAccountSwitchCurrency(currency.toUpper()));
            currency = containsCode(izv.currencies(accountCurrency, destination), accountCurrency)
                           ? accountCurrency
                           : QString();
        }
    }
    refused.append(refusedOptions(model, account, isPostFinance, izv, country, currency));
    if (refused.isEmpty())
        return std::nullopt;
    return LocalizedStrings::internationalAccountSwitchDescription(
        account.name().value_or(QString()), refused.join(u", "_s));
}

std::optional<QString> currencySwitchRefusal(const PaymentViewModel &model, const QString &currency)
{
    const DebitAccount *account = model.debitAccount();
    if (!isInternational(model) || !account ||
        currency.compare(model.currencyCode(), Qt::CaseInsensitive) == 0)
        return std::nullopt;
    platform::ObjectContext *masterData = masterDataViewContext();
    const QStringList refused =
        refusedOptions(model, *account, isPostFinanceAccount(*account, masterData),
                       IZVUtils(masterData), model.countryCode(), currency);
    if (refused.isEmpty())
        return std::nullopt;
    return LocalizedStrings::internationalCurrencySwitchDescription(currency.toUpper(),
                                                                    refused.join(u", "_s));
}

} // namespace tarnwick
