/*
 * Answers each look-up with a fresh fetch of the `IBANFormat` object for the country, run on the
 * context's own thread, so nothing is cached here.
 */
#include "externaldataibanformatsprovider.h"

#include "masterdatacontext.h"

#include <platform/store/objectcontext.h>

using namespace Qt::StringLiterals;

namespace tarnwick {

ExternalDataIBANFormatsProvider::ExternalDataIBANFormatsProvider(platform::ObjectContext *context)
    : m_context(context)
{}

std::shared_ptr<const ExternalDataIBANFormatsProvider> ExternalDataIBANFormatsProvider::shared()
{
    return std::make_shared<ExternalDataIBANFormatsProvider>(masterDataViewContext());
}

platform::ObjectContext *ExternalDataIBANFormatsProvider::context() const
{
    return m_context;
}

std::optional<QString> ExternalDataIBANFormatsProvider::format(const QString &countryCode) const
{
    platform::ObjectContext *context = m_context;
    // The QPointer turns null once the context is destroyed, so a provider that outlives it knows
    // no format.
    if (!context)
        return std::nullopt;
    std::optional<QString> result;
    // Capturing by reference relies on the call waiting: `result` must be filled before it is
    // returned.
    context->performAndWait([&] {
        platform::FetchRequest request;
        request.entityName = u"IBANFormat"_s;
        request.predicate = platform::Predicate::format(u"countryCode ==[c] %@"_s, countryCode);
        const auto objects = context->fetch(request);
        if (!objects || objects->isEmpty())
            return;
        // A null stays nothing. As an empty string it would be a format without blocks, and the
        // validator would answer `tooLong` instead of `unknownISO`.
        const QVariant format = objects->first()->value(u"format"_s);
        if (!format.isNull())
            result = format.toString();
    });
    return result;
}

} // namespace tarnwick
