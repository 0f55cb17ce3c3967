#pragma once

#include <platform/store/storemodel.h>

#include <memory>

namespace tarnwick {

/// Earlier versions of the model "Document", kept only so that their files can be migrated.
/// They are frozen: a change to the current model makes a new version, never changes these.

/// Version 1: an orange-slip payment in favour of a beneficiary keeps the beneficiary as its
/// ultimate creditor; there is no bank account slot and no search date text.
std::shared_ptr<const platform::ManagedObjectModel> documentModelVersion1();
/// Version 3: the bank account slot `creditorAgentAccountID`; still no search date text.
std::shared_ptr<const platform::ManagedObjectModel> documentModelVersion3();

} // namespace tarnwick
