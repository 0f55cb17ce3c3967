#include "separeach.h"

#include <rules/externaldataibanformatsprovider.h>
#include <rules/ibanvalidator.h>

#include <platform/store/objectcontext.h>

using namespace Qt::StringLiterals;

namespace tarnwick {

namespace {

bool exists(platform::ObjectContext &context, const QString &entity, const QString &format,
            const QString &value)
{
    platform::FetchRequest request;
    request.entityName = entity;
    request.predicate = platform::Predicate::format(format, value);
    request.limit = 1;
    const auto found = context.count(request);
    return found && *found > 0;
}

} // namespace

SEPAReach::SEPAReach(platform::ObjectContext *masterData)
    : m_masterData(masterData)
{}

bool SEPAReach::isSEPA() const
{
    if (!clearingID || !isBic.value_or(false) || currency.toLower() != u"eur")
        return false;
    const IBANValidator validator({},
                                  std::make_shared<ExternalDataIBANFormatsProvider>(m_masterData));
    if (!validator.isValid(accountNumber) || !m_masterData)
        return false;
    bool reachable = false;
    const QString country = QString(accountNumber).remove(u' ').left(2);
    const QString bic = *clearingID;
    m_masterData->performAndWait([&] {
        reachable = exists(*m_masterData, u"SEPACountry"_s, u"iban ==[c] %@"_s, country) &&
                    exists(*m_masterData, u"SEPABank"_s, u"bic ==[c] %@"_s, bic);
    });
    return reachable;
}

} // namespace tarnwick
