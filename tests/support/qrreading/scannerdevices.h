#pragma once

#include <rules/qrbill.h>

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace tarnwick::test {

/// A keyboard-wedge scanner and the computer it types into.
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

/// What a US device types on a Swiss keyboard for \a text: each ASCII character by its US key,
/// read as the Swiss German layout reads it (a dead key joined with the vowel after it, alone
/// before a blank and otherwise, \a losingDeadKeys, lost), every other character passed on or,
/// \a dropping, not at all.
QString typedByUSDevice(const QString &text, bool dropping, bool losingDeadKeys = false);
/// What a Swiss German device types on a US computer for \a text: each character by its Swiss
/// key read as the US layout reads it, an accented letter as its dead key and the vowel; what
/// needs AltGr does not arrive.
QString typedBySwissDevice(const QString &text);

/// The keys \a device types for \a lines ending each with \a lineEnd, a Return standing as
/// `scannerReturn`; bars end with a Return after the last line.
QString scannerKeys(ScannerDevice device, const QStringList &lines, LineEnd lineEnd);

/// Every sample bill of the tests: the public ones, the project's fixtures and those written
/// into the tests, by name.
QList<std::pair<QString, QStringList>> sampleBills();

/// How a reading came out against the bill.
enum class ScannerOutcome { openedRight, marked, refused, wrong };
/// \a opened (nothing when refused) against the bill of \a lines: a field that differs and is
/// not among \a doubtful makes it wrong.
ScannerOutcome outcomeOf(const std::optional<QRBill> &opened, const QList<QRBill::Field> &doubtful,
                         const QStringList &lines);

/// Counts outcomes per device and line end, and prints them as a table.
class ScannerTally {
public:
    void add(ScannerDevice device, LineEnd lineEnd, ScannerOutcome outcome);
    int count(ScannerDevice device, ScannerOutcome outcome) const;
    QString table() const;

private:
    int m_counts[6][4][4] = {};
};

} // namespace tarnwick::test
