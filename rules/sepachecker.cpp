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

std::optional<SEPAArea> SEPAArea::read(platform::ObjectContext &context)
{
    std::optional<SEPAArea> area;
    context.performAndWait([&] {
        platform::FetchRequest request;
        request.entityName = u"SEPACountry"_s;
        const auto rows = context.fetch(request);
        if (!rows)
            return;
        QStringList countries;
        for (const platform::ManagedObject *row : *rows) {
            for (const QString &key : {u"bic"_s, u"iban"_s}) {
                const QVariant value = row->value(key);
                if (!value.isNull())
                    countries.append(value.toString());
            }
        }
        area = of(countries);
    });
    return area;
}

SEPAArea SEPAArea::of(const QStringList &countries)
{
    SEPAArea area;
    for (const QString &country : countries)
        area.m_countries.insert(country.toUpper());
    return area;
}

bool SEPAArea::contains(const QString &region) const
{
    const QString country = fileCountryCode(region);
    return country.size() == 2 && m_countries.contains(country.toUpper());
}

namespace {

// Where the account and its bank lie, each judged by \a inSEPA.
template<class InSEPA>
bool reachesBySEPA(const QString &iban, const QString &bic, const QStringList &namedCountries,
                   const QString &creditorCountry, const IBANFormatsProvider &formats,
                   const InSEPA &inSEPA)
{
    // The account's own territory first: a bank in SEPA does not bring an account outside it.
    const QString territory = ibanCountry(iban);
    if (territory.isEmpty() || !inSEPA(territory))
        return false;
    const QString bank = payeeBankCountry(iban, bic, namedCountries, formats);
    if (bank != territory)
        return inSEPA(bank);
    const bool bankNamed = BankPaymentRules::isBIC(QString(bic).remove(u' ').toUpper()) ||
                           std::any_of(namedCountries.cbegin(), namedCountries.cend(),
                                       [](const QString &named) { return named.size() == 2; });
    if (bankNamed)
        return true;
    // Nothing names the bank but the IBAN, whose prefix territories outside SEPA share: a
    // creditor living in one of them most likely banks there, and only the BIC can say not.
    const QString creditor = creditorCountry.trimmed().toUpper();
    if (creditor.size() != 2 || creditor == territory || inSEPA(creditor))
        return true;
    const std::optional<QString> format = formats.format(creditor);
    return !format || format->left(2).toUpper() != territory;
}

} // namespace

bool isPayeeBankInSEPA(const QString &iban, const QString &bic, const QStringList &namedCountries,
                       const QString &creditorCountry, const IBANFormatsProvider &formats,
                       const SEPAArea &area)
{
    return reachesBySEPA(iban, bic, namedCountries, creditorCountry, formats,
                         [&area](const QString &country) { return area.contains(country); });
}

bool isPayeeBankInSEPA(const QString &iban, const QString &bic, const QStringList &namedCountries,
                       const QString &creditorCountry, const IBANFormatsProvider &formats,
                       platform::ObjectContext &context)
{
    return reachesBySEPA(
        iban, bic, namedCountries, creditorCountry, formats,
        [&context](const QString &country) { return isSEPATerritory(country, context); });
}

bool isPayeeBankInSEPA(const QString &iban, const QString &bic, const QStringList &namedCountries,
                       const IBANFormatsProvider &formats, platform::ObjectContext &context)
{
    return isPayeeBankInSEPA(iban, bic, namedCountries, QString(), formats, context);
}

SEPAChecker::SEPAChecker(platform::ObjectContext *context)
    : m_context(context)
    , m_ibanValidator({}, std::make_shared<ExternalDataIBANFormatsProvider>(context))
{}

platform::ObjectContext *SEPAChecker::context() const
{
    return m_context;
}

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
        // The bank's country, which its BIC names, and the account's both decide.
        const ExternalDataIBANFormatsProvider formats(&context);
        reachable = isPayeeBankInSEPA(accountNumber, *clearingID, {}, formats, context) &&
                    hasRow(context, u"SEPABank"_s, u"bic ==[c] %@"_s, *clearingID);
    });
    return reachable;
}

} // namespace tarnwick
