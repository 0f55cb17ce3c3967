#include "masterdatalookups.h"

#include <platform/store/objectcontext.h>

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

std::optional<QString> countryCode(const QString &postalCode, platform::ObjectContext &context)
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
