#include "paymentspolicy3to4.h"

#include "dateformatters.h"

#include <platform/store/managedobject.h>

#include <QDateTime>

using namespace Qt::StringLiterals;

namespace tarnwick {

platform::Expected<void, platform::StoreError>
PaymentsPolicy3to4::createRelationshipsForDestinationInstance(
    platform::ManagedObject &destination) const
{
    const QVariant value = destination.value(u"executionDate"_s);
    QString medium;
    QString shortText;
    if (value.metaType().id() == QMetaType::QDateTime && value.toDateTime().isValid()) {
        // The shared formatters are made once and only read afterwards, so the migration's
        // worker thread may use them while the interface does.
        medium = mediumDateFormatter().string(value.toDateTime());
        shortText = shortDateFormatter().string(value.toDateTime());
    }
    destination.setValue(u"searchDateString"_s, QString(medium + u' ' + shortText));
    return {};
}

platform::EntityMapping::Policy PaymentsPolicy3to4::entityPolicy()
{
    return [](const platform::ManagedObject &, platform::ManagedObject &destination) {
        return PaymentsPolicy3to4().createRelationshipsForDestinationInstance(destination);
    };
}

} // namespace tarnwick
