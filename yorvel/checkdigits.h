#pragma once

#include "yorvel_export.h"

#include <QString>
#include <QStringView>

namespace yorvel {

/// Upper-cased text keeping only letters, marks and digits of any script ("ß" becomes "SS").
YORVEL_EXPORT QString cleanString(QStringView text);
/// True when the ISO table holds a country under exactly this key (case-sensitive, untrimmed).
YORVEL_EXPORT bool checkCountryCode(QStringView code);
/// True when the last character is the recursive modulo-10 check digit of the ASCII digits before
/// it.
YORVEL_EXPORT bool checkMod10(QStringView text);
/// True when the ISO 7064 MOD 97-10 remainder of the text is 1 (letters A=10 … Z=35; other
/// characters ignored). Exact for any length.
YORVEL_EXPORT bool checkMod97(QStringView text);

/// 0 valid; 1 four characters or fewer once cleaned; 2 unknown country; 4 check digits wrong.
/// The length of the country's account format is not checked.
YORVEL_EXPORT int checkIBAN(QStringView text);
/// 0 valid; 1 four characters or fewer once cleaned; 5 neither "CH" nor "LI"; 3 not 21 characters;
/// 4 check digits wrong.
YORVEL_EXPORT int checkSwissIBAN(QStringView text);
/// 0 valid; 1 length neither 8 nor 11; 2 characters 4 and 5 are no country. The text is taken as
/// passed: neither trimmed nor upper-cased.
YORVEL_EXPORT int checkBIC(QStringView text);

} // namespace yorvel
