#pragma once

#include <platform/expected.h>
#include <platform/store/storeerror.h>

#include <QString>

#include <optional>

namespace tarnwick {

namespace platform {
class ManagedObject;
class ObjectContext;
} // namespace platform

/// The main record (branch 0) of the bank with \a clearingNumber; null when there is none.
platform::Expected<platform::ManagedObject *, platform::StoreError>
fetchBankRecord(qint32 clearingNumber, platform::ObjectContext &context);

/// The bank's record when it has a postal account, else its head office's record (with or
/// without one); null when either is missing.
platform::Expected<platform::ManagedObject *, platform::StoreError>
fetchBankRecordWithPostAccount(qint32 clearingNumber, platform::ObjectContext &context);

/// The country of the first postal-code record with exactly this code; nothing when there is
/// none or the fetch fails.
std::optional<QString> countryCode(const QString &postalCode, platform::ObjectContext &context);

/// Whether the IBANs of \a country (two letters, any case) belong to SEPA, whose payments go in
/// euros; false when the fetch fails.
bool isSEPACountry(const QString &country, platform::ObjectContext &context);

} // namespace tarnwick
