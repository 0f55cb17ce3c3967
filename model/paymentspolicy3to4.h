#pragma once

#include <platform/expected.h>
#include <platform/store/storeerror.h>
#include <platform/store/storemigration.h>

namespace tarnwick::platform {
class ManagedObject;
}

namespace tarnwick {

/// The custom step of the payments from model version 3 to version 4: fills the search date
/// text, as a save would, so that a migrated store can be searched by date at once.
class PaymentsPolicy3to4 {
public:
    /// Runs once per migrated payment, after its values and relationships were carried over.
    platform::Expected<void, platform::StoreError>
    createRelationshipsForDestinationInstance(platform::ManagedObject &destination) const;

    /// The policy as an entity mapping names it.
    static platform::EntityMapping::Policy entityPolicy();
};

} // namespace tarnwick
