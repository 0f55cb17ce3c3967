#pragma once

#include <model/addresslimitations.h>

#include <QString>

#include <optional>

namespace tarnwick {

/// The longest name and address parts the pain.001 schema takes, for every party. Longer texts
/// are refused, never cut: a cut address may reach someone else.
inline constexpr AddressLimitations iso20022PartyAddressLimitations{70, 70, 16, 16, 35};

/// The longest line of an unstructured address in a pain.001: street with building number, or
/// postal code with town.
inline constexpr qsizetype iso20022AddressLineLength = 70;

/// The longest clearing number of the creditor's bank the schema's member identification takes.
inline constexpr qsizetype iso20022ClearingNumberLength = 35;

/// The longest free-text message ("Ustrd") a pain.001 takes, once sanitised
/// (`remittanceTextFits`).
inline constexpr qsizetype iso20022RemittanceTextLength = 140;

class Address;

/// Whether \a address has a part of a postal address: a street, building number, postal code or
/// town. A bank known by its name alone (or its country) has none, and no "PstlAdr" to write.
bool hasPostalParts(const Address &address);
/// Whether there is an address with any part, its name included.
bool hasAnyPart(const Address *address);

enum class PaymentKind : qint32;

/// Whether a pain.001 names the creditor's bank by the clearing number in the creditor's
/// account: a payment abroad to a Swiss or Liechtenstein IBAN (\a isSwissIBAN) whose bank
/// neither a BIC (\a agentID) nor an address names.
bool namesBankByIBAN(PaymentKind kind, bool isBIC, const QString &agentID,
                     const Address *bankAddress, bool isSwissIBAN);

/// The ISO 3166-1 code a file writes for the country \a code (any letter case): a region the
/// country tables keep a code of its own for is written as the country it belongs to (the
/// Canary Islands "IC" and Ceuta and Melilla "EA" as Spain, Diego Garcia "DG" as the British
/// Indian Ocean Territory), any other code in capitals. Stored codes stay as they are; only
/// what reaches a file, and the judgement of it, goes by this.
QString fileCountryCode(const QString &code);

/// Whether a pain.001 takes `code` as a country: two ASCII letters in either case (checked
/// before upper-casing, which turns "ß" into "SS") that name a country of the program's country
/// table.
bool isISO20022CountryCode(const QString &code);

/// \a postalCode without the country a user wrote before it ("DE-50667", Liechtenstein's
/// customary "FL-9490"), where that is \a country (any letter case), the one the address goes
/// with: what a bank file writes where it names the country apart, or where the code alone says
/// it. Any other postal code as it is, read as the address model reads it.
QString postalCodeWithoutCountry(const QString &postalCode, const QString &country);

/// The postal code a pain.001 writes of an address whose country it writes as \a fileCountry
/// (`fileCountryCode`): without a country the user wrote before it, where that is the same
/// country ("DE-50667" of an address in DE is 50667, "FL-9490" of one in LI is 9490), since
/// "Ctry" names it and a bank reads "PstCd" as the code alone. An absent one stays absent.
std::optional<QString> iso20022PostalCode(const std::optional<QString> &postalCode,
                                          const QString &fileCountry);

} // namespace tarnwick
