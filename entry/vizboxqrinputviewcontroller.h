#pragma once

#include <QStringList>
#include <QWidget>

class QLineEdit;

namespace tarnwick {

/// The one field into which a Vizbox reading device types a QR bill, its lines separated by
/// "|". Return reads the bill, opens a new payment for it in the window's document and closes
/// the window; Escape closes it without reading.
class VizboxQRInputViewController final : public QWidget {
    Q_OBJECT

public:
    explicit VizboxQRInputViewController(QWidget *parent = nullptr);

    QLineEdit *textField() const { return m_textField; }

    /// The lines of a typed payload: split at every "|" and nowhere else, empty pieces kept.
    static QStringList typedLines(const QString &text);

    /// Reads the field's text as a QR bill: a new payment in the window's document, or an
    /// alert when the text is no bill; the window closes in both cases.
    void readTypedBill();
    /// Closes the window.
    void cancelOperation();

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    QLineEdit *m_textField = nullptr;
};

} // namespace tarnwick
