#pragma once

#include <platform/expected.h>
#include <platform/store/storeerror.h>

#include <QList>
#include <QString>

#include <functional>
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
/// none or the fetch fails. Inside a run's `PostalDirectoryAnswers::Scope`, each code is fetched
/// once for the run, as by `postalTowns`.
std::optional<QString> countryCode(const QString &postalCode, platform::ObjectContext &context);

/// One town the postal directory lists under a postal code, with its country ("CH" where the
/// record names none).
struct PostalTown {
    QString town;
    QString country;
};
/// Every town the postal directory lists under exactly \a postalCode, by its short and its long
/// name, and the municipality a locality is part of; empty when there is none or the fetch
/// fails.
QList<PostalTown> postalTowns(const QString &postalCode, platform::ObjectContext &context);
/// Switzerland or Liechtenstein where \a towns (those of one postal code) hold \a town by any
/// name it goes by, as people write it (`PostalTownNames`, loosely): a postal code alone names
/// towns abroad too (1010 is Lausanne's and Vienna's), a town alone may lie anywhere.
std::optional<QString> directoryCountry(const QList<PostalTown> &towns, const QString &town);
/// The same, looked up: the country of an address whose postal code and town the postal
/// directory lists together, where that is Switzerland or Liechtenstein; none otherwise.
std::optional<QString> directoryCountry(const QString &postalCode, const QString &town,
                                        platform::ObjectContext &context);

/// The country of an address by its postal code alone, where nobody gave one and the form has no
/// field for it: a code of four digits is the one \a listed gives (the postal directory's country
/// of that code), Switzerland where it gives none; a country's code before a hyphen
/// ("DE-50667", also Liechtenstein's customary "FL-9490") is that country; anything else, such
/// as a code of five digits, none. The town's spelling never counts: Swiss users write Geneva
/// "Genf" as often as "Genève".
std::optional<QString>
postalCodeCountry(const QString &postalCode,
                  const std::function<std::optional<QString>(const QString &)> &listed);

/// Whether the IBANs of \a country (two letters, any case) belong to SEPA, whose payments go in
/// euros; false when the fetch fails.
bool isSEPACountry(const QString &country, platform::ObjectContext &context);

} // namespace tarnwick
