#pragma once

#include <entry/computerkeyboardlayout.h>
#include <entry/trailingkeyguard.h>
#include <qrreading/scannertext.h>

#include <platform/timer.h>

#include <QMessageBox>
#include <QPointer>
#include <QStringList>
#include <QWidget>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <utility>

class QKeyEvent;
class QLineEdit;

namespace tarnwick {

class ScannerKeyboards;
struct AlertDescription;

/// The one field into which a Vizbox reading device types a QR bill. Devices differ in what
/// they type between the lines ("|", a line break, a tab, "|" and Return, Return twice for CR
/// LF) and some type each line break as Return, so a Return ends the input only once the bill
/// is complete: after its trailer "EPD" when the lines are separated otherwise, after the last
/// line a bill may have, or when no more keys come for a while after the trailer; before the
/// trailer the field waits however long the device pauses. A bill opens as a new payment in the
/// window's document and closes the window; keys that the device types after that reach no
/// other field: lines that the bill may still have reach its new payment however long the device
/// paused before them, until the user does something else, and of anything else the user is told
/// that the payment lacks it (`TrailingKeyGuard`). Where the
/// keyboard layout leaves fields in doubt (`ScannerText`), an alert names them beside the new
/// payment, and so it names a town that the postal directory does not list under its postal
/// code, each with its own reason and as the payment window labels it (a combined address's
/// town as its town). A text that is no bill, or one whose keyboard layout cannot be told, shows an
/// alert saying why and stays for correcting. Each reading raises one alert at most, shown at once
/// and without holding up the device's keys. Escape closes the window without reading. A device
/// that proved its layout on the keyboard map in use, in the program's run, has its texts read
/// as typed while they leave that possible (`ScannerKeyboards`).
class VizboxQRInputViewController final : public QWidget {
    Q_OBJECT

public:
    /// How long the device may pause after the trailer before the text is read. Devices have
    /// been seen to pause up to two and a half seconds between the lines of one bill, also
    /// after the trailer before the optional lines; the last line a bill may have, or a Return
    /// after lines separated otherwise, ends it at once.
    static constexpr std::chrono::milliseconds linePause{3000};
    /// Keys are swallowed after a text was read until none came for this long; after a text
    /// that a pause ended, for a whole pause first.
    static constexpr std::chrono::milliseconds trailingKeysPause = TrailingKeyGuard::keysPause;
    /// After a bill that a pause ended, the lines the device types later still reach its new
    /// payment for this long, unless the user does something else first.
    static constexpr std::chrono::milliseconds lateLinesWait = TrailingKeyGuard::lateLinesWait;
    /// Stands in the field for each Return the device typed.
    static constexpr char16_t returnMark = ScannerText::returnMark;

    explicit VizboxQRInputViewController(QWidget *parent = nullptr);

    QLineEdit *textField() const { return m_textField; }
    /// The alert that the last reading raised while it is open.
    QMessageBox *alert() const { return m_alert; }

    /// Reads the keys with \a layout, the computer's keyboard layout, in place of the one its
    /// keyboard map has when each text is read; a layout given so is weighed as a guess, as one
    /// taken from the language is.
    void setKeyboardLayout(ScannerText::Layout layout);
    /// Reads the keys with the layout that \a computer has when each text is read (at first
    /// this computer's: `ComputerKeyboardLayout::ofThisComputer`).
    void setKeyboardLayout(const ComputerKeyboardLayout &computer);
    /// Forgets the layout that the device's last bill showed.
    static void forgetDeviceLayout();
    /// Tells the keyboard device of each key, and keeps a device's proof, with \a keyboards,
    /// which the fields of the program's run share; at first no device is told.
    void setScannerKeyboards(std::shared_ptr<ScannerKeyboards> keyboards);

    /// Reads the field's text as a QR bill: a new payment in the window's document and the
    /// window closes, or an alert and the text stays.
    void readTypedBill();
    /// Closes the window.
    void cancelOperation();

Q_SIGNALS:
    /// A bill was read and opens.
    void billRead(const tarnwick::ScannerText::Reading &reading);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    /// Reads the text; keys that follow within \a keysAfter, and then while they come, are held
    /// back; \a afterPause: a pause ended the text, and lines may still follow.
    void readTypedBill(std::chrono::milliseconds keysAfter, bool afterPause);
    void returnPressed();
    void textEdited();
    void pauseEnded();
    void showRefusal(const QString &text, const ScannerText::Refusal &refusal);
    void showDoubts(const ScannerText::Reading &reading);
    QMessageBox *showAlert(const AlertDescription &description, QWidget *parent);
    /// Notes the keyboard of a key typed into the field.
    void noteKey(const QKeyEvent &key);

    QLineEdit *m_textField = nullptr;
    QPointer<QMessageBox> m_alert;
    /// The computer's keyboard layout, asked for when a text is read: the layout now, whether
    /// it was read from the keyboard map, and the map.
    std::function<ComputerKeyboardLayout::Now()> m_computerLayout;
    std::shared_ptr<ScannerKeyboards> m_keyboards;
    /// The server tells of keys while the field is open.
    std::shared_ptr<void> m_keysWatch;
    /// The device that typed every key of the text; nothing where none was told or several typed.
    std::optional<int> m_typist;
    bool m_keysTyped = false;
    /// The one the text read last was read with.
    ScannerText::Layout m_keyboardLayout = ScannerText::Layout::unknown;
    platform::Timer m_pause;
    /// When the device typed last, on the timers' time: a pause ends only once it has lasted.
    std::chrono::milliseconds m_lastKey{0};
};

} // namespace tarnwick
