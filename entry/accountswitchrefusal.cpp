#include "accountswitchrefusal.h"

#include "regionname.h"

#include <model/debitaccount.h>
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
    if (!masterData || !account.isPostFinanceAccount(*masterData))
        return std::nullopt;
    const IZVUtils izv(masterData);
    const QString accountCurrency = account.currency().value_or(QString());
    QStringList refused;
    const QString country = model.countryCode();
    const bool keepsCountry =
        country.isEmpty() || containsCode(izv.countries(accountCurrency), country);
    if (!keepsCountry) {
        const QString name = regionName(country);
        refused.append(LocalizedStrings::internationalAccountSwitchCountry(
            name.isEmpty() ? country.toUpper() : name));
    }
    // The currencies follow the country the payment goes to, as the currency popup offers them.
    const bool byBIC =
        model.isCreditorAgentIDIsBIC() && model.type() == PaymentViewType::international;
    QString destination = byBIC ? model.creditorCountryCode() : country;
    if (destination.isEmpty())
        destination = u"CH"_s;
    const QString currency = model.currencyCode();
    if (!currency.isEmpty() &&
        (!keepsCountry || !containsCode(izv.currencies(accountCurrency, destination), currency)))
        refused.append(LocalizedStrings::internationalAccountSwitchCurrency(currency.toUpper()));
    if (refused.isEmpty())
        return std::nullopt;
    return LocalizedStrings::internationalAccountSwitchDescription(
        account.name().value_or(QString()), refused.join(u", "_s));
}

} // namespace tarnwick
