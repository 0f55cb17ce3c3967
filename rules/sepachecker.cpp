#include "sepachecker.h"

#include "externaldataibanformatsprovider.h"

#include <platform/store/objectcontext.h>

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

} // namespace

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
        reachable = hasRow(context, u"SEPACountry"_s, u"iban ==[c] %@"_s, accountNumber.left(2)) &&
                    hasRow(context, u"SEPABank"_s, u"bic ==[c] %@"_s, *clearingID);
    });
    return reachable;
}

} // namespace tarnwick
