#pragma once

#include <qrreading/scannertext.h>

#include <platform/timer.h>

#include <QKeyEvent>
#include <QMessageBox>
#include <QObject>
#include <QPointer>
#include <QString>

#include <chrono>
#include <memory>
#include <optional>
#include <vector>

class QCoreApplication;

namespace tarnwick {

class DocumentWindowController;

/// Keeps what a reading device types after its text was read out of every other field: a
/// device that pauses inside a bill would otherwise type the rest into whatever field has the
/// focus next. Every key of the application is swallowed until none came for a while.
///
/// A bill that a pause ended may still get the lines that may follow its trailer, however long
/// the device pauses before them: what the device types later is read with the bill's text, and
/// where it gives the same bill with more lines, each in the form it takes on bills, the new
/// payment gets them as if they had come in time. Between the device's lines the keyboard is the
/// user's: a key is held back only for a moment, and reaches its field unless more keys follow
/// at a pace no person types; keys so held that are no lines of the bill reach their field
/// once they stop. The first key, click or other input of the user, a new text to read, or
/// closing the payment ends the wait. Of text typed while keys are swallowed that gives no such
/// bill, the user is told that the payment lacks it.
class TrailingKeyGuard final : public QObject {
public:
    /// Keys are swallowed until none came for this long.
    static constexpr std::chrono::milliseconds keysPause{400};
    /// How long after a bill opened the device's later lines still complete it.
    static constexpr std::chrono::milliseconds lateLinesWait{60000};
    /// Keys typed this close one after another, `deviceRun` of them, are a device's.
    static constexpr std::chrono::milliseconds devicePace{35};
    static constexpr int deviceRun = 4;

    /// A bill that opened as a new payment and may still get lines.
    struct OpenBill {
        /// The text it was read from, and with what.
        QString text;
        ScannerText::Context context;
        ScannerText::Reading reading;
        /// The window of the new payment.
        QPointer<DocumentWindowController> payment;
    };

    /// The guard of the application: the one already running, or a new one that waits \a first
    /// for the device's next key; none without an application.
    static TrailingKeyGuard *guard(std::chrono::milliseconds first);
    /// Ends the wait for a bill's later lines, if a guard waits: a new text is to be read.
    static void endWait();

    /// Notes that the text was read as a bill, the alert the reading raised, if any, and the
    /// bill when lines may still follow.
    void noteBillOpened(QMessageBox *alert, std::optional<OpenBill> bill);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    enum class Phase { swallowing, waiting, holding };
    struct HeldKey {
        QPointer<QObject> receiver;
        std::unique_ptr<QKeyEvent> event;
    };

    TrailingKeyGuard(QCoreApplication *application, std::chrono::milliseconds first);

    bool swallow(QEvent *event);
    /// Between the device's lines: holds a key back for a moment, and a device's keys until it
    /// stops; lets everything else through, and ends the wait at the user's own input.
    bool holdDeviceKeys(QObject *watched, QEvent *event);
    void quietEnded();
    void giveBackHeldKeys();
    /// Gives the new payment what the bill's text and \a late hold, where that is the same
    /// bill with more lines; false when it is not.
    bool completeBill(const QString &late);
    void tellOfLinesAfterBill();
    void finish();

    Phase m_phase = Phase::swallowing;
    platform::Timer m_quiet;
    platform::Timer m_pace;
    platform::Timer m_waitEnd;
    std::chrono::milliseconds m_waitUntil{0};
    QPointer<QMessageBox> m_alert;
    std::optional<OpenBill> m_bill;
    /// What the device typed while its keys were swallowed.
    QString m_lateText;
    std::vector<HeldKey> m_held;
    bool m_billOpened = false;
    bool m_swallowedText = false;
    bool m_givingBack = false;
    bool m_finished = false;
};

} // namespace tarnwick
