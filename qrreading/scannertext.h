#pragma once

#include <rules/qrbill.h>

#include <platform/expected.h>

#include <QString>
#include <QStringList>

namespace tarnwick {

/// The QR bill in the text that a reading device typed like a keyboard (a keyboard-wedge
/// scanner). Such a device presses the keys of its own keyboard layout; where the computer reads
/// them with another, characters arrive changed: with a US device on a Swiss computer "y" and
/// "z" swap, "|" arrives as "£", "[" as "ü", "-" as "'". A bill never opens with a value that
/// may differ from what the device read: the text opens as typed only when no mixed-up layout
/// could have typed it as another valid bill, is turned back only when that alone gives a bill
/// and nothing can have been lost on the way, and is refused in every other case.
///
/// The mix-ups weighed are a US device on a Swiss German or a Swiss French computer (which types
/// what its layout lacks either unchanged or not at all), and a Swiss German or Swiss French
/// device on a US computer.
class ScannerText {
public:
    /// Why a typed text gives no bill.
    struct Refusal {
        enum class Reason {
            /// The text is no QR bill, or one the standard forbids: `error` says why.
            notABill,
            /// The text was typed with a keyboard layout other than the computer's, and what
            /// the device meant cannot be known for certain.
            keyboardLayout,
            /// The text reads as a valid bill both as typed and as a device with another
            /// keyboard layout would have typed another bill, and nothing in it tells which.
            keyboardLayoutUnsure,
        };
        Reason reason = Reason::notABill;
        QRBill::Error error;
    };

    /// Stands in a typed text for each Return the device typed.
    static constexpr char16_t returnMark = u'\u21b5';

    ScannerText() = delete;

    /// The lines of a typed payload. Tabs and line breaks always separate lines; the Returns
    /// the device typed (`returnMark`) do too, a pair when every run of them is even (CR LF)
    /// and none when each follows a "|" ("|" and Return); "|" separates unless the lines are
    /// separated by Returns. Returns at the end are no lines; empty pieces are kept.
    static QStringList typedLines(const QString &text);
    /// True when \a text holds the line "EPD" that ends a bill's required lines.
    static bool hasTrailer(const QString &text);
    /// \a text as a US device on a Swiss German computer meant it, where each character is one
    /// it types for a key of its own: "£" back to "|", "z" and "y" swapped back, and so on.
    static QString undoUSLayoutOnSwissGerman(const QString &text);

    /// The bill of a typed text, or why there is none.
    static platform::Expected<QRBill, Refusal> read(const QString &text);
};

} // namespace tarnwick
