#pragma once

#include "scannertext.h"

#include <QChar>
#include <QString>

#include <array>
#include <optional>

// How the keys of a keyboard-wedge device's layout arrive on a computer with another one, and
// what the device meant by a text it typed so: the reading of every mix-up that `ScannerText`
// weighs.
namespace tarnwick::detail {

/// A device's keyboard layout that differs from the computer's.
struct MixUp {
    ScannerText::Layout device;
    ScannerText::Layout computer;
};
/// Every mix-up weighed: a US device on either Swiss computer, either Swiss device on a US one,
/// and each Swiss layout's device on the other's computer.
inline constexpr std::array mixUps{
    MixUp{ScannerText::Layout::us, ScannerText::Layout::swissGerman},
    MixUp{ScannerText::Layout::us, ScannerText::Layout::swissFrench},
    MixUp{ScannerText::Layout::swissGerman, ScannerText::Layout::us},
    MixUp{ScannerText::Layout::swissFrench, ScannerText::Layout::us},
    MixUp{ScannerText::Layout::swissFrench, ScannerText::Layout::swissGerman},
    MixUp{ScannerText::Layout::swissGerman, ScannerText::Layout::swissFrench},
};

/// A key whose character differs between a US keyboard and the Swiss ones, with or without
/// shift: what each types with it. Every other key types the same on all three (the letters
/// but "y" and "z", the digits, the blank, "%", "," and ".").
struct Key {
    char16_t us;
    char16_t swissGerman;
    char16_t swissFrench;
};

/// Stands in a reading for a character that the text does not tell: a letter that a device
/// passed on, or the sign of its own that arrives as the same letter.
inline constexpr char16_t untold = u'\ufffc';

/// What \a key types on a keyboard with \a layout, a Swiss one where \a layout is US.
char16_t charOf(const Key &key, ScannerText::Layout layout);
/// The key that types \a us on a US keyboard and another character on the Swiss ones.
const Key *keyOfUS(char16_t us);
/// The key that types \a swiss on the Swiss keyboard \a layout and another on a US one.
const Key *keyOfSwiss(char16_t swiss, ScannerText::Layout layout);
/// What the Swiss layout of \a mixUp, between a US keyboard and a Swiss one, types with \a key.
char16_t swissOf(const Key &key, MixUp mixUp);
/// Whether \a character is one of the Swiss layouts' dead keys, "^", "`" and "¨".
bool isDeadKey(char16_t character);
/// The letter a Swiss dead key makes with \a next, or nothing.
std::optional<QChar> joinedWithDeadKey(char16_t dead, QChar next);
/// Whether \a character separates a text's lines: a Return the device typed, a line break, a
/// tab.
bool isSeparator(QChar character);

/// Whether a US device on a Swiss computer may have passed \a text on: it holds a character
/// beyond ASCII, which such a device types only by passing it on or on a key whose sign the
/// Swiss layout reads as a letter.
bool mayBePassedOn(const QString &text);
/// \a text as a US device on a Swiss computer meant it; nothing when it holds a character that
/// such a device cannot type there (what the Swiss layout types with AltGr, or on the key a US
/// keyboard lacks). A device that drops what its layout lacks typed each letter of the Swiss
/// layout with the key of a US sign, and nothing else beyond ASCII. One that \a passes it on
/// may have typed such a letter either way: it is taken for the sign where the sign fits in its
/// place, otherwise as passed on, and \a told is the reading with each such guess as `untold`.
std::optional<QString> undoUSOnSwiss(const QString &text, MixUp mixUp, bool passes, QString &told);
/// \a text as a Swiss device on a US computer meant it; nothing when it holds a character that a
/// US computer does not type. A dead key joins the vowel after it, stands alone before a blank.
std::optional<QString> undoSwissOnUS(const QString &text, MixUp mixUp);
/// \a text as a Swiss device meant it on a computer with the other Swiss layout: the letters of
/// the three keys that the two layouts swap ("ü" and "è", "ö" and "é", "ä" and "à").
QString undoSwissOnSwiss(const QString &text, MixUp mixUp);

} // namespace tarnwick::detail
