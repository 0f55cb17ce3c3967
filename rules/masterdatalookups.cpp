#include "masterdatalookups.h"

#include "iso20022rules.h"
#include "postaldirectoryanswers.h"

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
        const QString country = row->value(u"countryCode"_s).toString().trimmed().toUpper();
        for (const QString &key : {u"townShortName"_s, u"townLongName"_s}) {
            const QString town = row->value(key).toString().trimmed();
            if (!town.isEmpty())
                towns.append({town, country.isEmpty() ? u"CH"_s : country});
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

// A town as typed and as listed compare alike: letter case, accents, blanks and dots aside
// ("Zurich" is the directory's "Zürich", "St.Gallen" its "St. Gallen").
QString comparableTown(const QString &town)
{
    const QString decomposed = town.normalized(QString::NormalizationForm_D);
    QString folded;
    folded.reserve(decomposed.size());
    for (const QChar c : decomposed) {
        if (c.isLetter())
            folded.append(c);
    }
    return folded.toCaseFolded();
}

// The same town with its umlauts written out, as exports limited to ASCII write them ("Zuerich").
QString comparableTownWrittenOut(const QString &town)
{
    QString written = town;
    for (const auto &[umlaut, out] :
         {std::pair(u"ä"_s, u"ae"_s), std::pair(u"ö"_s, u"oe"_s), std::pair(u"ü"_s, u"ue"_s)})
        written.replace(umlaut, out, Qt::CaseInsensitive);
    return comparableTown(written);
}

// The names a directory entry goes by: a town of two languages in either ("Biel/Bienne"), and
// each without the number of its delivery district ("Lausanne 25"); each also with its umlauts
// written out.
QStringList townNames(const QString &listed)
{
    QStringList names;
    for (QString name : listed.split(u'/', Qt::SkipEmptyParts)) {
        name = name.trimmed();
        while (!name.isEmpty() && (name.back().isDigit() || name.back() == u' '))
            name.chop(1);
        for (const QString &comparable : {comparableTown(name), comparableTownWrittenOut(name)}) {
            if (!comparable.isEmpty())
                names.append(comparable);
        }
    }
    return names;
}

} // namespace

std::optional<QString> directoryCountry(const QList<PostalTown> &towns, const QString &town)
{
    if (town.trimmed().isEmpty())
        return std::nullopt;
    const QString wanted = comparableTown(town);
    if (wanted.isEmpty())
        return std::nullopt;
    for (const PostalTown &entry : towns) {
        if ((entry.country == u"CH" || entry.country == u"LI") &&
            (comparableTown(entry.town) == wanted ||
             comparableTownWrittenOut(entry.town) == wanted ||
             townNames(entry.town).contains(wanted)))
            return entry.country;
    }
    return std::nullopt;
}

std::optional<QString> directoryCountry(const QString &postalCode, const QString &town,
                                        platform::ObjectContext &context)
{
    if (postalCode.trimmed().isEmpty() || town.trimmed().isEmpty())
        return std::nullopt;
    return directoryCountry(postalTowns(postalCode.trimmed(), context), town);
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
