#pragma once

#include <rules/qrbill.h>

#include <platform/expected.h>

#include <QList>
#include <QLocale>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

namespace tarnwick {

/// The QR bill in the text that a reading device typed like a keyboard (a keyboard-wedge
/// scanner). Such a device presses the keys of its own keyboard layout; where the computer's
/// keyboard map reads them with another, characters arrive changed: with a US device on a Swiss
/// computer "y" and "z" swap, "|" arrives as "£", "[" as "ü", "-" as "'"; a Swiss German device
/// on a US computer loses what it types with AltGr, such as "@"; the two Swiss layouts swap "ü"
/// and "è", "ö" and "é", "ä" and "à".
///
/// The text is read every way the devices and the computer allow. Only hard evidence sets a
/// reading aside: a character its device cannot type on that computer, the bill's fixed form and
/// its check digits, and the postal directory (a town that it lists under the postal code in
/// one reading rules out the readings whose town cannot be one of that code's). Of the readings
/// the evidence leaves possible the likeliest opens: the text as typed, unless another reading
/// has letters where it has signs inside words ("Y[rcher" is "Zürcher") and changes no field
/// without one; among mixed-up readings the one with the fewest signs a text hardly holds. The
/// fields in which the readings still possible differ are named for checking, and so is a town
/// that the directory does not list under its postal code, whatever the device proved, for that
/// reason of its own; or the bill is refused with the layout's advice. Signs only choose, and
/// tell a device that proved its layout that it may type with another now: they never take a
/// field out of doubt.
///
/// Reading the keys (`scannerkeys.h`), weighing the signs (`scannersigns.h`) and choosing the
/// reading that opens (`scannerchoice.h`) have files of their own; the evidence is judged here.
///
/// The mix-ups weighed are a US device on a Swiss German or a Swiss French computer (which types
/// what its layout lacks either unchanged or not at all), a Swiss German or Swiss French device
/// on a US computer, and one Swiss layout's device on the other's computer; where the keyboard
/// map in use is known, only those it allows.
class ScannerText {
public:
    /// A keyboard layout of a device or of the computer.
    enum class Layout { unknown, swissGerman, swissFrench, us };

    /// What is known besides the text.
    struct Context {
        /// The computer's keyboard layout: the keyboard map in use where it can be read, else
        /// as far as the input language tells it; with `unknown` every mix-up is weighed.
        Layout computer = Layout::unknown;
        /// Whether `computer` is the keyboard map in use. One guessed from the input language
        /// rules no mix-up out: it only chooses which reading opens where the text does not.
        bool computerIsKeyboardMap = false;
        /// The towns of a Swiss or Liechtenstein postal code in the directory; none when it does
        /// not know the code.
        std::function<QStringList(const QString &postalCode)> towns;
        /// The layout that the last bill of the same device showed.
        std::optional<Layout> lastDevice;
        /// The device showed by hard evidence, in an earlier text, that it types with the
        /// layout of the keyboard map in use: while the text as typed stays possible and its
        /// signs show no other layout (`Evidence::notTypedWithTheMap`), no mix-up onto the map
        /// is weighed. A town the directory does not list is named all the same: a device may
        /// lose letters that its layout has no key for.
        bool deviceProven = false;
    };

    /// What a text proves, by hard evidence alone, of its device on a keyboard map whose layout
    /// was read and is known (`Context::computerIsKeyboardMap`), and what its signs show against
    /// a proof.
    enum class Evidence {
        /// Nothing: no map read, a text that a mix-up may have typed as well, or no bill at all.
        none,
        /// The text as typed is possible, with every town one that the directory lists under
        /// its postal code, and every mix-up onto the map is ruled out.
        typedWithTheMap,
        /// The text as typed is ruled out and a mix-up's reading is a bill; or it stays
        /// possible, but its signs make a possible reading of another layout onto the map the
        /// likelier, which a proof does not outweigh: signs between letters where a Swiss device
        /// on a US map typed letters ("B'ckerei Y[rcher"), a letter of the keys that the two
        /// Swiss layouts swap out of place ("Zèrcher"), more signs that words hardly hold than
        /// the other reading has ("Yzsset"). A scanner set to another layout while the program
        /// runs shows it so.
        notTypedWithTheMap,
    };

    /// A bill that opens.
    struct Reading {
        /// Why the keyboard layout leaves fields in doubt.
        enum class Doubt {
            /// It leaves none; a town the directory does not list may still be named.
            none,
            /// Another keyboard layout reads other values there, and the text does not tell
            /// which is right.
            otherLayout,
            /// The device's layout lacks characters that the fields may have held.
            missingCharacters,
        };
        QRBill bill;
        /// The device's layout the bill was read with; the computer's when taken as typed.
        Layout device = Layout::unknown;
        /// The fields the user should compare with the bill, in payload order: those the
        /// keyboard layout leaves in doubt and the towns the directory does not list.
        QList<QRBill::Field> doubtfulFields;
        /// Of `doubtfulFields`, those that the keyboard layout leaves in doubt, as `doubt` says.
        QList<QRBill::Field> layoutDoubtfulFields;
        /// Of `layoutDoubtfulFields`, those that another reading still possible reads otherwise
        /// or that the reading changed from the text as typed; the others may only lack
        /// characters.
        QList<QRBill::Field> changedFields;
        /// Of `doubtfulFields`, the fields whose town the postal directory does not list under
        /// its postal code: a combined address's line with both, else the town's own. A device
        /// may have lost letters of it, or the bill may be wrong.
        QList<QRBill::Field> unlistedTowns;
        Doubt doubt = Doubt::none;
        /// The text itself told the device's layout from the others that read another bill.
        bool layoutShown = false;
        Evidence evidence = Evidence::none;
    };

    /// Why a typed text gives no bill.
    struct Refusal {
        enum class Reason {
            /// The text is no QR bill, or one the standard forbids: `error` says why.
            notABill,
            /// The text was typed with a keyboard layout other than the computer's (`device`,
            /// when known), and what the device meant cannot be known for certain.
            keyboardLayout,
            /// The text reads as a valid bill in more than one mixed-up layout, and nothing in
            /// it tells which.
            keyboardLayoutUnsure,
        };
        Reason reason = Reason::notABill;
        QRBill::Error error;
        Layout device = Layout::unknown;
        Evidence evidence = Evidence::none;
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

    /// The computer's keyboard layout as far as its input language tells it: Swiss German or
    /// Swiss French in Switzerland and Liechtenstein, US in the United States, else not known.
    static Layout layoutOf(const QLocale &inputLanguage);

    /// The bill of a typed text, or why there is none.
    static platform::Expected<Reading, Refusal> read(const QString &text, const Context &context);
    /// `read` with nothing known besides the text.
    static platform::Expected<Reading, Refusal> read(const QString &text);
    /// The bill of \a text, which opened as \a opened, with \a later, what the device typed
    /// after it: the same bill read with the same layout and no new doubt, with lines that may
    /// follow its trailer, each in the form it takes on bills (billing information begins with
    /// "//", a scheme with its name and "/"); nothing when \a later is no such lines or does
    /// not end with a line end, as what a device types does.
    static std::optional<Reading> readLaterLines(const Reading &opened, const QString &text,
                                                 const QString &later, const Context &context);
};

} // namespace tarnwick
