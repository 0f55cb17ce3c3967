#include "sepachecker.h"

#include "bankpaymentrules.h"
#include "externaldataibanformatsprovider.h"
#include "iso20022rules.h"

#include <platform/store/objectcontext.h>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace tarnwick {

namespace {

bool hasRow(platform::ObjectContext &context, const QString &entity, const QString &format,
            const QString &value)
{
    platform::FetchRequest request;
    request.entityName = entity;
    request.predicate = platform::Predicate::format(format, value);
    request.limit = 1;
    const auto found = context.count(request);
    return found && *found > 0;
}

// The country an account number starts with as an IBAN does, whether or not the rest is right:
// the account's own check says that.
QString ibanCountry(const QString &code)
{
    const QString text = QString(code).remove(u' ').left(2).toUpper();
    const bool letters = text.size() == 2 && std::all_of(text.cbegin(), text.cend(), [](QChar c) {
                             return c >= u'A' && c <= u'Z';
                         });
    return letters ? text : QString();
}

} // namespace

QString payeeBankCountry(const QString &iban, const QString &bic, const QStringList &namedCountries,
                         const IBANFormatsProvider &formats)
{
    // The BIC is the bank's own address in the payment networks; its country is the bank's.
    const QString upperBIC = QString(bic).remove(u' ').toUpper();
    if (BankPaymentRules::isBIC(upperBIC))
        return upperBIC.mid(4, 2);
    const QString country = ibanCountry(iban);
    if (country.isEmpty())
        return {};
    // A territory whose accounts have the IBANs of another country (the registry gives French
    // Polynesia the format "FR2!n..."), named as the bank's or the creditor's country.
    for (const QString &named : namedCountries) {
        const QString code = named.toUpper();
        if (code.size() != 2)
            continue;
        if (code == country)
            return code;
        const std::optional<QString> format = formats.format(code);
        if (format && format->left(2).toUpper() == country)
            return code;
    }
    return country;
}

bool isSEPATerritory(const QString &region, platform::ObjectContext &context)
{
    // A region some tables name apart (the Canary Islands) is part of its country's territory.
    const QString country = fileCountryCode(region);
    if (country.size() != 2)
        return false;
    return hasRow(context, u"SEPACountry"_s, u"bic ==[c] %@"_s, country) ||
           hasRow(context, u"SEPACountry"_s, u"iban ==[c] %@"_s, country);
}

bool isPayeeBankInSEPA(const QString &iban, const QString &bic, const QStringList &namedCountries,
                       const IBANFormatsProvider &formats, platform::ObjectContext &context)
{
    // A BIC names the bank itself, wherever its customer lives; without one the IBAN's territory
    // does. A Paris bank's customer in Nouméa is paid by SEPA.
    return isSEPATerritory(payeeBankCountry(iban, bic, namedCountries, formats), context);
}

SEPAChecker::SEPAChecker(platform::ObjectContext *context)
    : m_context(context)
    , m_ibanValidator({}, std::make_shared<ExternalDataIBANFormatsProvider>(context))
{}

bool SEPAChecker::isSEPA() const
{
    if (!clearingID || !isBic || !*isBic)
        return false;
    if (currency.toLower() != u"eur"_s)
        return false;
    platform::ObjectContext *context = m_context;
    if (!context)
        return false;
    if (context->isOnContextThread())
        return isAccountValid(m_ibanValidator) && lookUp(*context);

    auto own = platform::ObjectContext::create(context->sharedStore());
    if (!own)
        return false;
    const IBANValidator validator({},
                                  std::make_shared<ExternalDataIBANFormatsProvider>(own->get()));
    return isAccountValid(validator) && lookUp(**own);
}

bool SEPAChecker::isAccountValid(const IBANValidator &validator) const
{
    const std::optional<IBANValidator::Error> error = validator.validate(accountNumber);
    // A country the master data has no format for still passes on its check digits.
    return !error ||
           (error->code == IBANValidator::Error::Code::unknownISO && error->checksumCorrect);
}

bool SEPAChecker::lookUp(platform::ObjectContext &context) const
{
    bool reachable = true;
    context.performAndWait([&] {
        // The bank's country, which its BIC names, decides; not the prefix of the IBAN.
        const ExternalDataIBANFormatsProvider formats(&context);
        reachable = isPayeeBankInSEPA(accountNumber, *clearingID, {}, formats, context) &&
                    hasRow(context, u"SEPABank"_s, u"bic ==[c] %@"_s, *clearingID);
    });
    return reachable;
}

} // namespace tarnwick
