#pragma once

#include "scannerkeys.h"

#include <rules/qrbill.h>

#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>

// The signs by which a typed text looks like one layout's rather than another's. They only
// choose which of the readings that the evidence leaves possible opens, and tell a proven device
// that it may type with another layout now: they never take a field out of doubt.
namespace tarnwick::detail {

/// The fields a device may have typed letters of, and lost them.
inline constexpr QRBill::Field textFields[] = {
    QRBill::Field::creditorName,
    QRBill::Field::creditorStreetOrAddressLine1,
    QRBill::Field::creditorBuildingNumberOrAddressLine2,
    QRBill::Field::creditorTown,
    QRBill::Field::ultimateCreditorName,
    QRBill::Field::ultimateCreditorStreetOrAddressLine1,
    QRBill::Field::ultimateCreditorBuildingNumberOrAddressLine2,
    QRBill::Field::ultimateCreditorTown,
    QRBill::Field::ultimateDebtorName,
    QRBill::Field::ultimateDebtorStreetOrAddressLine1,
    QRBill::Field::ultimateDebtorBuildingNumberOrAddressLine2,
    QRBill::Field::ultimateDebtorTown,
    QRBill::Field::unstructuredMessage,
    QRBill::Field::billingInformation,
    QRBill::Field::alternativeProcedure1,
    QRBill::Field::alternativeProcedure2,
};

/// The line of \a field in \a lines, empty where there is none.
QString lineOf(const QStringList &lines, QRBill::Field field);
/// The fields of `textFields` that \a lines fill.
QList<QRBill::Field> filledTextFields(const QStringList &lines);

/// Whether \a character at \a index of \a text is a sign that a bill's text hardly ever holds
/// there, but a mixed-up layout leaves: what a key types on one layout where the other has a
/// letter or a common sign.
bool isOddAt(const QString &text, qsizetype index, QChar character);
/// How many signs of \a text are odd where they stand (`isOddAt`).
int oddSigns(const QString &text);
/// How many signs of the names, addresses and message of \a lines are odd where they stand,
/// an apostrophe that elides as English names do aside; billing information and schemes have
/// signs of their own ("UV;UltraPay").
int oddSignsInWords(const QStringList &lines);
/// How many signs between two letters of each of the names, addresses and message of \a lines,
/// where their words hardly hold a sign, a Swiss device of \a mixUp on a US computer meant as
/// letters: "[" in "Y[rcher", "'" in "B'ckerei", ";" in "M;ller", "]i" in "A]ire". Hyphens,
/// dots, slashes and ampersands join words, and an apostrophe may elide; billing information
/// and schemes have signs of their own ("UV;UltraPay"). Between two capitals only a dead key
/// counts: a Swiss device types a capital umlaut with one, so "A;B" is no "AöB".
QMap<QRBill::Field, int> lettersForSigns(const QStringList &lines, MixUp mixUp);
/// Whether a word of the names, addresses or message of \a lines holds a letter of the keys that
/// the two Swiss layouts swap ("ü" and "è", "ö" and "é", "ä" and "à") where the words of a bill
/// hardly have it, while the other's letter fits: "à" inside a word ("Bàckerei", though
/// "Sàrl"); "è" other than before one consonant (or one and "r" or "l", or one sound written
/// with two) and an "e", or before a last "s" ("Zèrcher", "Lèthi", but "Genève", "siècle",
/// "très"); "é" before two consonants that French does not join so, or before a last one
/// ("Séhne", "Zéllig", "Schén", but "église", "Stéphane"); "ä" or "ö" ending a word ("Zoö").
bool holdsSwappedLetterOutOfPlace(const QStringList &lines);
/// The alternative procedures of \a lines that lost the "@" of an address: an eBill line whose
/// recipient holds a dot but no "@".
QList<QRBill::Field> schemesWithoutAt(const QStringList &lines);

} // namespace tarnwick::detail
