#pragma once

#include <rules/qrbill.h>

#include <platform/expected.h>
#include <platform/timer.h>

#include <QStringList>
#include <QWidget>

#include <chrono>

class QLineEdit;

namespace tarnwick {

/// The one field into which a Vizbox reading device types a QR bill. Devices differ in what
/// they type between the lines ("|", a line break, a tab, "|" and Return, Return twice for CR
/// LF) and some type each line break as Return, so a Return ends the input only once the bill
/// is complete: after its trailer "EPD" when the lines are separated otherwise, or when no more
/// keys come for a while. A bill opens as a new payment in the window's document and closes the
/// window; keys that the device types after that are swallowed, so that they reach no other
/// field. A text that is no bill shows an alert saying why, and stays for correcting. Escape
/// closes the window without reading.
class VizboxQRInputViewController final : public QWidget {
    Q_OBJECT

public:
    /// How long the device may pause, once the trailer is typed and when it is not, before the
    /// text is read. Devices pause up to two seconds between the lines of one bill; the last
    /// line a bill may have, or a Return after lines separated otherwise, ends it at once.
    static constexpr std::chrono::milliseconds completePause{2500};
    static constexpr std::chrono::milliseconds incompletePause{3000};
    /// Keys are swallowed after a bill was read until none came for this long.
    static constexpr std::chrono::milliseconds trailingKeysPause{400};
    /// Stands in the field for each Return the device typed.
    static constexpr char16_t returnMark = u'\u21b5';

    /// Why a typed text gives no bill.
    struct Refusal {
        enum class Reason {
            /// The text is no QR bill, or one the standard forbids: `error` says why.
            notABill,
            /// The device types with a US keyboard layout on a Swiss German one, and the bill's
            /// own checks cannot tell what it meant.
            keyboardLayout,
            /// The text reads as a bill both as typed and with the layouts' swaps undone, with
            /// different names, and nothing in it tells which layout the device used.
            keyboardLayoutUnsure,
        };
        Reason reason = Reason::notABill;
        QRBill::Error error;
    };

    explicit VizboxQRInputViewController(QWidget *parent = nullptr);

    QLineEdit *textField() const { return m_textField; }

    /// The lines of a typed payload. Tabs and line breaks always separate lines; the Returns
    /// the device typed (`returnMark`) do too, a pair when every run of them is even (CR LF)
    /// and none when each follows a "|" ("|" and Return); "|" separates unless the lines are
    /// separated by Returns. Returns at the end are no lines; empty pieces are kept.
    static QStringList typedLines(const QString &text);
    /// True when \a text holds the line "EPD" that ends a bill's required lines.
    static bool hasTrailer(const QString &text);
    /// \a text as meant by a device that types with a US keyboard layout on a Swiss German
    /// one: "£" back to "|", "z" and "y" swapped back, and the other keys that differ.
    static QString undoUSLayoutOnSwissGerman(const QString &text);
    /// The bill of a typed text, undoing a keyboard-layout mix-up only where the bill's checks
    /// (IBAN and reference check digits among them) hold for the undone text alone. Where
    /// both readings hold and differ, the text must show which layout typed it, or it is
    /// refused: a bill never opens with names whose "y" and "z" may be swapped.
    static platform::Expected<QRBill, Refusal> readBill(const QString &text);

    /// Reads the field's text as a QR bill: a new payment in the window's document and the
    /// window closes, or an alert and the text stays.
    void readTypedBill();
    /// Closes the window.
    void cancelOperation();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void returnPressed();
    void textEdited();
    void showRefusal(const QString &text, const Refusal &refusal);

    QLineEdit *m_textField = nullptr;
    platform::Timer m_pause;
};

} // namespace tarnwick
