#pragma once

#include <platform/expected.h>
#include <platform/store/storeerror.h>
#include <platform/store/storemigration.h>

namespace tarnwick::platform {
class ManagedObject;
}

namespace tarnwick {

/// The custom step of the payments from model version 1 to version 3: foreign-currency payments
/// whose bank is not given by a Swiss BIC become foreign payments, the creditor of an
/// orange-slip payment in favour of a beneficiary moves into the bank slot, and no payment keeps
/// the separate ultimate creditor.
class BasePaymentsPolicy1to3 {
public:
    /// Runs once per migrated payment, after its values and relationships were carried over;
    /// reads and writes the new payment by key. A value of an unexpected kind counts as absent.
    platform::Expected<void, platform::StoreError>
    createRelationshipsForDestinationInstance(platform::ManagedObject &destination) const;

    /// The policy as an entity mapping names it.
    static platform::EntityMapping::Policy entityPolicy();
};

} // namespace tarnwick
