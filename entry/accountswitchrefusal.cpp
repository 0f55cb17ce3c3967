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

} // namespace

std::optional<QString> accountSwitchRefusal(const PaymentViewModel &model,
                                            const DebitAccount &account)
{
    if (model.type() != PaymentViewType::international &&
        model.type() != PaymentViewType::internationalCash)
        return std::nullopt;
    platform::ObjectContext *masterData = masterDataViewContext();
    const bool isPostFinance = masterData && account.isPostFinanceAccount(*masterData);
    const IZVUtils izv(masterData);
    const QString accountCurrency = account.currency().value_or(QString());
    QStringList refused;
    // Where the payment would stand after the switch, as the form then sets it: a refused
    // country falls back to the payee's if offered, a refused currency to the account's own.
    QString country = model.countryCode();
    QString currency = model.currencyCode();
    if (isPostFinance) {
        const QStringList countries = izv.countries(accountCurrency);
        const bool keepsCountry = country.isEmpty() || containsCode(countries, country);
        if (!keepsCountry) {
            const QString name = regionName(country);
            refused.append(LocalizedStrings::internationalAccountSwitchCountry(
                name.isEmpty() ? country.toUpper() : name));
            const QString payee = model.creditorCountryCode();
            country = containsCode(countries, payee) ? payee : QString();
        }
        // The currencies follow the country the payment goes to, as the currency popup offers
        // them.
        const bool byBIC =
            model.isCreditorAgentIDIsBIC() && model.type() == PaymentViewType::international;
        QString destination = byBIC ? model.creditorCountryCode() : country;
        if (destination.isEmpty())
            destination = u"CH"_s;
        if (!currency.isEmpty() &&
            (!keepsCountry ||
             !containsCode(izv.currencies(accountCurrency, destination), currency))) {
            refused.append(
                LocalizedStrings::internationalAccountSwitchCurrency(currency.toUpper()));
            currency = containsCode(izv.currencies(accountCurrency, destination), accountCurrency)
                           ? accountCurrency
                           : QString();
        }
    }
    // The fees and the urgency the form would then reset: a postal account lets the payer bear
    // all fees, or pay urgently, only where its master data says so; urgency needs an ISO file.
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
    if (refused.isEmpty())
        return std::nullopt;
    return LocalizedStrings::internationalAccountSwitchDescription(
        account.name().value_or(QString()), refused.join(u", "_s));
}

} // namespace tarnwick
