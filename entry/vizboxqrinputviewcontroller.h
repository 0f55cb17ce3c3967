#pragma once

#include <QStringList>
#include <QTimer>
#include <QWidget>

#include <chrono>

class QLineEdit;

namespace tarnwick {

/// The one field into which a Vizbox reading device types a QR bill. Devices differ in what
/// they type between the lines ("|", a line break, a tab) and some type each line break as
/// Return, so a Return ends the input only once the bill is complete: its trailer "EPD" has
/// been typed, or no more keys come. A bill opens as a new payment in the window's document and
/// closes the window; a text that is no bill shows an alert and stays for correcting. Escape
/// closes the window without reading.
class VizboxQRInputViewController final : public QWidget {
    Q_OBJECT

public:
    /// How long the device may pause after a Return with the trailer typed, and after one
    /// without, before the text is read.
    static constexpr std::chrono::milliseconds completePause{150};
    static constexpr std::chrono::milliseconds incompletePause{800};

    explicit VizboxQRInputViewController(QWidget *parent = nullptr);

    QLineEdit *textField() const { return m_textField; }

    /// The lines of a typed payload: split at every "|", line feed, carriage return (a CR LF
    /// pair one break) and tab; empty pieces kept.
    static QStringList typedLines(const QString &text);
    /// True when \a text holds the line "EPD" that ends a bill's required lines.
    static bool hasTrailer(const QString &text);

    /// Reads the field's text as a QR bill: a new payment in the window's document and the
    /// window closes, or an alert and the text stays.
    void readTypedBill();
    /// Closes the window.
    void cancelOperation();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void returnPressed();

    QLineEdit *m_textField = nullptr;
    QTimer m_pause;
};

} // namespace tarnwick
