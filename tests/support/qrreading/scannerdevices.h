#pragma once

#include <rules/qrbill.h>
#include <support/rules/postalplaces.h>

#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>

#include <array>
#include <optional>

namespace tarnwick::test {

/// A keyboard layout: of a scanner, or of the keyboard map that turns the keys a computer gets
/// into characters.
enum class Keyboard { swissGerman, swissFrench, us };
inline constexpr Keyboard keyboards[] = {Keyboard::swissGerman, Keyboard::swissFrench,
                                         Keyboard::us};
const char *nameOf(Keyboard keyboard);

/// A keyboard-wedge scanner: the keys of its layout it presses for each character of a bill.
struct ScannerModel {
    Keyboard layout = Keyboard::us;
    /// What its layout has no key for it does not type at all; else it passes it on unchanged
    /// (a US device) or makes it with a dead key (a Swiss one). A US device lacks every letter
    /// beyond ASCII; a Swiss one, the letters of a dead key and a vowel ("Ü", "â"), while it
    /// types the rest, with AltGr where its layout needs it, which a US keyboard map does not
    /// take.
    bool dropping = false;
    /// A dead key of the computer's map that joins no letter is lost, as before a line end.
    bool losingDeadKeys = false;
};
/// Every device model the tests know.
inline constexpr ScannerModel scannerModels[] = {
    {Keyboard::swissGerman, false, false}, {Keyboard::swissFrench, false, false},
    {Keyboard::us, false, false},          {Keyboard::us, true, false},
    {Keyboard::us, false, true},           {Keyboard::swissGerman, true, false},
};
QString nameOf(const ScannerModel &device);

/// A scanner typing into a computer whose keyboard map has a layout of its own.
struct ScannerSetup {
    ScannerModel device;
    Keyboard keyboardMap = Keyboard::swissGerman;
};
/// Every device model on every keyboard map. A US device on a US map types every character it
/// has as the bill holds it, and one that loses dead keys is left out there (a US map has none).
/// A Swiss German device that drops the letters of its dead keys types only on a Swiss German
/// map: where its layout is the map's, as where a US device that drops what it lacks types on
/// a US map, no mix-up is to be seen and only the postal directory tells a town it changed.
QList<ScannerSetup> scannerSetups();
/// Whether the device's layout is the keyboard map's.
bool isRight(const ScannerSetup &setup);
/// Whether the device's layout is the keyboard map's and it drops letters of the bills.
bool dropsWithItsMap(const ScannerSetup &setup);
/// The fields of \a lines that hold a town of Switzerland or Liechtenstein whose postal code the
/// bundled directory knows: where a device changes such a town, the directory tells.
QList<QRBill::Field> directoryTownFields(const QStringList &lines);
/// What the bill of \a lines holds where \a setup, a device that drops letters with its own
/// map, typed it: every value as it arrives, but a town that the directory tells changed (one
/// that neither is nor begins with a name it lists under the code, and a blank).
QStringList droppedButTowns(const ScannerSetup &setup, const QStringList &lines);
QString nameOf(const ScannerSetup &setup);

/// What arrives at the computer when \a setup types \a text (a Return standing as
/// `scannerReturn`): each character by the device's keys, turned into characters by the
/// keyboard map, a dead key of the map joined with the vowel after it and alone before a blank.
QString typedBy(const ScannerSetup &setup, const QString &text);

/// A device and a computer of the first tables: the layout the program reads for the computer
/// is the map's.
enum class ScannerDevice {
    swissGermanOnSwissGerman,
    usOnUS,
    /// A US device on a Swiss German computer that passes on what its layout lacks.
    usOnSwissGerman,
    /// The same, dropping what its layout lacks.
    usOnSwissGermanDropping,
    swissGermanOnUS,
    /// A US device on a Swiss German computer that passes on what its layout lacks, where a
    /// dead key of the Swiss layout ("^", "`", "¨") that joins no letter is lost, as before a
    /// line end.
    usOnSwissGermanLosingDeadKeys,
};
inline constexpr ScannerDevice scannerDevices[] = {
    ScannerDevice::swissGermanOnSwissGerman, ScannerDevice::usOnUS,
    ScannerDevice::usOnSwissGerman,          ScannerDevice::usOnSwissGermanDropping,
    ScannerDevice::swissGermanOnUS,          ScannerDevice::usOnSwissGermanLosingDeadKeys};
const char *nameOf(ScannerDevice device);
ScannerSetup setupOf(ScannerDevice device);
/// Whether the device's layout is the computer's.
bool isRight(ScannerDevice device);
/// Whether the computer reads the keys with a US layout, else a Swiss German one.
bool onUSComputer(ScannerDevice device);

/// What a scanner types at the end of each line.
enum class LineEnd { enter, crLF, tab, bar };
inline constexpr LineEnd lineEnds[] = {LineEnd::enter, LineEnd::crLF, LineEnd::tab, LineEnd::bar};
const char *nameOf(LineEnd lineEnd);

/// Stands for a Return the device types, as the scanner field marks it.
inline constexpr char16_t scannerReturn = u'\u21b5';

/// What a US device types on a Swiss German keyboard map for \a text: each ASCII character by
/// its US key, read as the Swiss German layout reads it (a dead key joined with the vowel
/// after it, alone before a blank and otherwise, \a losingDeadKeys, lost), every other
/// character passed on or, \a dropping, not at all.
QString typedByUSDevice(const QString &text, bool dropping, bool losingDeadKeys = false);
/// What a Swiss German device types on a US computer for \a text: each character by its Swiss
/// key read as the US layout reads it, an accented letter as its dead key and the vowel; what
/// needs AltGr does not arrive.
QString typedBySwissDevice(const QString &text);

/// The keys \a device types for \a lines ending each with \a lineEnd, a Return standing as
/// `scannerReturn`; bars end with a Return after the last line.
QString scannerKeys(ScannerDevice device, const QStringList &lines, LineEnd lineEnd);
QString scannerKeys(const ScannerSetup &setup, const QStringList &lines, LineEnd lineEnd);

/// Every sample bill of the tests: the public ones, the project's fixtures and those written
/// into the tests, by name.
QList<std::pair<QString, QStringList>> sampleBills();
/// The texts of the scanner corpus of the shared test data, as lines, by name; none when the
/// shared test data are absent.
QList<std::pair<QString, QStringList>> scannerCorpus();

/// How a reading came out against the bill.
enum class ScannerOutcome { openedRight, marked, refused, wrong };
/// \a opened (nothing when refused) against the bill of \a lines: a field that differs and is
/// not among \a doubtful makes it wrong.
ScannerOutcome outcomeOf(const std::optional<QRBill> &opened, const QList<QRBill::Field> &doubtful,
                         const QStringList &lines);

/// Counts outcomes by row, and prints them as a table.
class ScannerTally {
public:
    void add(const QString &row, ScannerOutcome outcome);
    void add(ScannerDevice device, LineEnd lineEnd, ScannerOutcome outcome);
    int count(const QString &row, ScannerOutcome outcome) const;
    QString table() const;

private:
    QMap<QString, std::array<int, 4>> m_counts;
};

} // namespace tarnwick::test
