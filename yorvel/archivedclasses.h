#pragma once

#include "yorvel_export.h"

#include <platform/keyedarchive/keyedarchive.h>

#include <QString>

namespace yorvel {

/// Adds the account identifiers, clearing numbers and reference numbers, each made through its
/// setters so that every derived value is computed as for a typed one, and their writers.
/// Identifiers decode to `std::shared_ptr<AccountId>` (of the archived class), `ClearingId` and
/// `ReferenceNumber`.
YORVEL_EXPORT void addIdentifierClasses(tarnwick::platform::KeyedClassTable &classes);

/// The classes that a member file of a former-edition package may hold, and the writers of
/// them. Rules, queries and trays are never among them: rules name what they test, and a file
/// must not choose what code runs.
YORVEL_EXPORT tarnwick::platform::KeyedClassTable packageMemberClasses(const QString &member);

} // namespace yorvel
