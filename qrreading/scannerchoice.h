#pragma once

#include "scannercandidate.h"
#include "scannertext.h"

#include <rules/qrbill.h>

#include <platform/expected.h>

#include <QList>
#include <QStringList>

#include <optional>

// Which of the readings of a typed text that the evidence leaves possible opens, and what the
// user is asked to check of it.
namespace tarnwick::detail {

/// The readings that the text shows likeliest, and the one of them that opens.
struct ReadingChoice {
    QList<const Candidate *> likeliest;
    const Candidate *chosen = nullptr;
    /// The likeliest readings give one bill, whichever device typed it.
    bool oneBill = false;
};

/// Which of \a possible opens: the likeliest by what the text shows, among equals the layout of
/// the device's last bill; a layout guessed from the input language chooses as that does. The
/// text as typed, \a asTyped, opens wherever the evidence leaves it possible, as most devices
/// type with the computer's layout and a right one must open as it typed, unless a reading onto
/// the keyboard map in use has letters where it has signs inside words. These signs only
/// choose: they never take a field out of doubt.
ReadingChoice chooseReading(const Candidate &asTyped, const QList<const Candidate *> &possible,
                            const ScannerText::Context &context);

/// The lines of \a asTyped with only the fields that hold a sign between letters read as
/// \a lettered, a reading chosen for such signs, reads them; nothing where \a lettered changes
/// no other field. A sign proves no more than its own field ("Zeughausgasse" beside
/// "B'ckerei").
std::optional<QStringList> withSignedFieldsOnly(const Candidate &asTyped,
                                                const Candidate &lettered);

/// The bill that opens for \a choice, with the fields the user should compare with the bill and
/// why; or the refusal where the readings leave it to the user to set the device right. Every
/// field in which a reading of \a possible differs is in doubt, and so is a town that the
/// directory does not list, for that reason of its own. \a ruledOut: evidence set a reading of
/// another bill aside; \a evidence is what the text proves of its device.
platform::Expected<ScannerText::Reading, ScannerText::Refusal>
readingOf(const ReadingChoice &choice, const Candidate &asTyped,
          const QList<const Candidate *> &possible, bool ruledOut, ScannerText::Evidence evidence);

/// The fields in which \a one and \a other differ, in payload order.
QList<QRBill::Field> differingFields(const QStringList &one, const QStringList &other);

} // namespace tarnwick::detail
