#pragma once

#include <model/addresslimitations.h>

#include <QString>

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

/// Whether a pain.001 takes `code` as a country: two ASCII letters in either case (checked
/// before upper-casing, which turns "ß" into "SS") that name a country of the program's country
/// table.
bool isISO20022CountryCode(const QString &code);

} // namespace tarnwick
