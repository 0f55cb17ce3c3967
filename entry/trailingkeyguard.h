#pragma once

#include <platform/timer.h>

#include <QKeyEvent>
#include <QMessageBox>
#include <QObject>
#include <QPointer>
#include <QString>

#include <chrono>
#include <memory>
#include <vector>

class QCoreApplication;

namespace tarnwick {

/// Keeps what a reading device types after its text was read out of every other field: a
/// device that pauses inside a bill would otherwise type the rest into whatever field has the
/// focus next. Every key of the application is swallowed until none came for a while.
///
/// A bill that a pause ended may still get the lines that may follow its trailer, however long
/// the device pauses before them: what the device types later is handed on to the bill's
/// `LateLines`, which reads it. Between the device's lines the keyboard is the user's: a key is
/// held back only for a moment, and reaches its field unless more keys follow at a pace no
/// person types; keys so held that the bill does not take reach their field once they stop. The
/// first key, click or other input of the user, a new text to read, or the bill no longer
/// waiting ends the wait. Of text typed while keys are swallowed that the bill does not take,
/// the user is told that the payment lacks it. The guard reads nothing itself.
class TrailingKeyGuard final : public QObject {
public:
    /// Keys are swallowed until none came for this long.
    static constexpr std::chrono::milliseconds keysPause{400};
    /// How long after a bill opened the device's later lines still complete it.
    static constexpr std::chrono::milliseconds lateLinesWait{60000};
    /// Keys typed this close one after another, `deviceRun` of them, are a device's.
    static constexpr std::chrono::milliseconds devicePace{35};
    static constexpr int deviceRun = 4;

    /// What takes the text a device types after its bill opened.
    class LateLines {
    public:
        virtual ~LateLines() = default;
        /// Whether the bill still waits for lines: its payment is open.
        virtual bool isAwaited() const = 0;
        /// Takes \a typed, what the device typed (a Return as `ScannerText::returnMark`), as
        /// more lines of the bill; false when it is none.
        virtual bool take(const QString &typed) = 0;
    };

    /// The guard of the application: the one already running, or a new one that waits \a first
    /// for the device's next key; none without an application.
    static TrailingKeyGuard *guard(std::chrono::milliseconds first);
    /// Ends the wait for a bill's later lines, if a guard waits: a new text is to be read.
    static void endWait();

    /// Notes that the text was read as a bill, the alert the reading raised, if any, and what
    /// takes the bill's lines when they may still follow.
    void noteBillOpened(QMessageBox *alert, std::unique_ptr<LateLines> lateLines);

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
    /// Hands \a typed on to the bill's late lines; false when it does not take it.
    bool handOn(const QString &typed);
    void tellOfLinesAfterBill();
    void finish();

    Phase m_phase = Phase::swallowing;
    platform::Timer m_quiet;
    platform::Timer m_pace;
    platform::Timer m_waitEnd;
    std::chrono::milliseconds m_waitUntil{0};
    QPointer<QMessageBox> m_alert;
    std::unique_ptr<LateLines> m_lateLines;
    /// What the device typed while its keys were swallowed.
    QString m_lateText;
    std::vector<HeldKey> m_held;
    bool m_billOpened = false;
    bool m_swallowedText = false;
    bool m_givingBack = false;
    bool m_finished = false;
};

} // namespace tarnwick
