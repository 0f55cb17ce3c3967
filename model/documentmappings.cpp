/*
 * Builds the mapping models that bring a document from one model version to another. Both public
 * functions hand the shared helper a source, a destination, the names of the payment entities and
 * the policy for those; the helper walks the destination's entities and pairs them with the source
 * by name.
 */
#include "documentmappings.h"

#include "basepaymentspolicy1to3.h"
#include "documentmodel.h"
#include "olddocumentmodels.h"
#include "paymentspolicy3to4.h"

#include <QStringList>

using namespace Qt::StringLiterals;

namespace tarnwick {

namespace {

// Every entity carries over under its own name, values and relationships by key.
platform::MappingModel mapping(std::shared_ptr<const platform::ManagedObjectModel> source,
                               std::shared_ptr<const platform::ManagedObjectModel> destination,
                               const QStringList &paymentEntities,
                               const platform::EntityMapping::Policy &policy)
{
    platform::MappingModel result(source, destination);
    for (const platform::EntityDescription *entity : destination->entities()) {
        // An entity that only the destination has is skipped, as there is nothing to read for it.
        // One that only the source has is not reached by this loop at all.
        if (entity->isAbstract() || !source->entity(entity->name()))
            continue;
        platform::EntityMapping &entityMapping = result.map(entity->name(), entity->name());
        if (paymentEntities.contains(entity->name()))
            entityMapping.policy(policy);
    }
    return result;
}

} // namespace

platform::MappingModel documentMapping1to3()
{
    return mapping(documentModelVersion1(), documentModelVersion3(),
                   {u"Payment"_s, u"PaymentTemplate"_s}, BasePaymentsPolicy1to3::entityPolicy());
}

platform::MappingModel documentMapping3to4()
{
    return mapping(documentModelVersion3(), documentModel(), {u"Payment"_s},
                   PaymentsPolicy3to4::entityPolicy());
}

} // namespace tarnwick
