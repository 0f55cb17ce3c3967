#include "masterdatalookups.h"

#include "iso20022rules.h"
#include "postaldirectoryanswers.h"
#include "postaltownnames.h"

#include <platform/store/objectcontext.h>

#include <QStringList>

#include <algorithm>
#include <utility>

using namespace Qt::StringLiterals;

namespace tarnwick {

platform::Expected<platform::ManagedObject *, platform::StoreError>
fetchBankRecord(qint32 clearingNumber, platform::ObjectContext &context)
{
    platform::FetchRequest request;
    request.entityName = u"BankRecord"_s;
    request.predicate =
        platform::Predicate::format(u"bcNo = %d and branchID = 0"_s, int(clearingNumber));
    request.limit = 1;
    auto objects = context.fetch(request);
    if (!objects)
        return platform::Unexpected(objects.error());
    if (objects->isEmpty())
        return nullptr;
    // A context kept for many look-ups may hold the row from before a master-data update.
    context.refreshObject(objects->first());
    return objects->first();
}

platform::Expected<platform::ManagedObject *, platform::StoreError>
fetchBankRecordWithPostAccount(qint32 clearingNumber, platform::ObjectContext &context)
{
    auto record = fetchBankRecord(clearingNumber, context);
    if (!record || !*record)
        return record;
    if (!(*record)->value(u"postAccountNumber"_s).toString().isEmpty())
        return record;
    if (!(*record)->isSet(u"headOfficeIID"_s))
        return nullptr;
    return fetchBankRecord((*record)->value(u"headOfficeIID"_s).toInt(), context);
}

namespace {

std::optional<QString> fetchedCountryCode(const QString &postalCode,
                                          platform::ObjectContext &context)
{
    platform::FetchRequest request;
    request.entityName = u"PostalCode"_s;
    request.predicate = platform::Predicate::format(u"code = %@"_s, postalCode);
    request.limit = 1;
    const auto objects = context.fetch(request);
    if (!objects || objects->isEmpty())
        return std::nullopt;
    const QVariant country = objects->first()->value(u"countryCode"_s);
    if (country.isNull())
        return std::nullopt;
    return country.toString();
}

QList<PostalTown> fetchedPostalTowns(const QString &postalCode, platform::ObjectContext &context)
{
    QList<PostalTown> towns;
    platform::FetchRequest request;
    request.entityName = u"PostalCode"_s;
    request.predicate = platform::Predicate::format(u"code = %@"_s, postalCode);
    const auto rows = context.fetch(request);
    if (!rows)
        return towns;
    for (const platform::ManagedObject *row : *rows) {
        QString country = row->value(u"countryCode"_s).toString().trimmed().toUpper();
        if (country.isEmpty())
            country = u"CH"_s;
        const QString shortName = row->value(u"townShortName"_s).toString().trimmed();
        const QString municipality = row->value(u"municipality"_s).toString().trimmed();
        for (const QString &town :
             {shortName, row->value(u"townLongName"_s).toString().trimmed(),
              municipality.isEmpty()
                  ? QString()
                  : PostalTownNames::municipalityOf(municipality, shortName, country)}) {
            if (!town.isEmpty())
                towns.append({town, country});
        }
    }
    return towns;
}

} // namespace

std::optional<QString> countryCode(const QString &postalCode, platform::ObjectContext &context)
{
    if (const PostalDirectoryAnswers *answers = PostalDirectoryAnswers::current())
        return answers->countryCode(postalCode,
                                    [&] { return fetchedCountryCode(postalCode, context); });
    return fetchedCountryCode(postalCode, context);
}

QList<PostalTown> postalTowns(const QString &postalCode, platform::ObjectContext &context)
{
    if (postalCode.isEmpty())
        return {};
    if (const PostalDirectoryAnswers *answers = PostalDirectoryAnswers::current())
        return answers->towns(postalCode, [&] { return fetchedPostalTowns(postalCode, context); });
    return fetchedPostalTowns(postalCode, context);
}

namespace {

PostalTownNames townNamesIn(const QList<PostalTown> &towns, const QString &country)
{
    QStringList listed;
    for (const PostalTown &entry : towns) {
        if (entry.country == country)
            listed.append(entry.town);
    }
    return PostalTownNames(listed);
}

// The countries whose towns count: an address abroad takes no country from the directory.
const QString directoryCountries[] = {u"CH"_s, u"LI"_s};

} // namespace

std::optional<QString> directoryCountry(const QList<PostalTown> &towns, const QString &town)
{
    if (town.trimmed().isEmpty())
        return std::nullopt;
    for (const QString &country : directoryCountries) {
        if (townNamesIn(towns, country).lists(town, PostalTownNames::Spelling::loose))
            return country;
    }
    return std::nullopt;
}

std::optional<QString> directoryCountry(const QString &postalCode, const QString &town,
                                        platform::ObjectContext &context)
{
    const QString code = postalCode.trimmed();
    if (code.isEmpty() || town.trimmed().isEmpty())
        return std::nullopt;
    const PostalDirectoryAnswers *answers = PostalDirectoryAnswers::current();
    for (const QString &country : directoryCountries) {
        const auto make = [&] { return townNamesIn(postalTowns(code, context), country); };
        const PostalTownNames names = answers ? answers->townNames(code, country, make) : make();
        if (names.lists(town, PostalTownNames::Spelling::loose))
            return country;
    }
    return std::nullopt;
}

std::optional<QString>
postalCodeCountry(const QString &postalCode,
                  const std::function<std::optional<QString>(const QString &)> &listed)
{
    const bool fourDigits =
        postalCode.size() == 4 && std::all_of(postalCode.cbegin(), postalCode.cend(),
                                              [](QChar c) { return c >= u'0' && c <= u'9'; });
    if (fourDigits)
        return listed(postalCode).value_or(u"CH"_s);
    const QString piece = postalCode.section(u'-', 0, 0).trimmed().toUpper();
    if (piece.size() != 2)
        return std::nullopt;
    // Liechtenstein's addresses have long been written "FL-9490", after its car plates.
    if (piece == u"FL")
        return u"LI"_s;
    // A country of the country table, which holds only the codes a bank file takes.
    if (isISO20022CountryCode(piece))
        return piece;
    return std::nullopt;
}

bool isSEPACountry(const QString &country, platform::ObjectContext &context)
{
    platform::FetchRequest request;
    request.entityName = u"SEPACountry"_s;
    request.predicate = platform::Predicate::format(u"iban ==[c] %@"_s, country);
    request.limit = 1;
    const auto countries = context.fetch(request);
    return countries && !countries->isEmpty();
}

} // namespace tarnwick
