#pragma once

#include "phonlink_export.h"

#include <QObject>
#include <QPointer>
#include <QString>

namespace phonlink {

class ConnectionManager;

/// The pairing panel's controller: the user types the number that the phone shows, and OK or
/// Cancel tells the manager. OK is offered only while the number has the expected form; it is
/// sent as typed. The panel opens empty for every request: a number typed for one phone is never
/// offered to the next host that asks. The panel itself is the program's (`ConnectionPrompts`),
/// shown while `isWindowShown()` and bound to this controller.
class PHONLINK_EXPORT PairingController final : public QObject {
    Q_OBJECT
    Q_PROPERTY(
        QString pairingNumber READ pairingNumber WRITE setPairingNumber NOTIFY pairingNumberChanged)
    Q_PROPERTY(bool pairingNumberOk READ pairingNumberOk NOTIFY pairingNumberOkChanged)
public:
    explicit PairingController(QObject *parent = nullptr);
    ~PairingController() override;

    /// Opens the panel's question with an empty number, about the phone at \a peerAddress when
    /// there is one.
    void showWindow(const QString &peerAddress = {});
    bool isWindowShown() const { return m_windowShown; }
    /// The address of the phone that asks; empty for a test without a phone.
    QString peerAddress() const { return m_peerAddress; }

    QString pairingNumber() const { return m_pairingNumber; }
    /// Also sets `pairingNumberOk`.
    void setPairingNumber(const QString &pairingNumber);
    bool pairingNumberOk() const { return m_pairingNumberOk; }

    /// Four characters (UTF-16 units) that begin, after white space, with an optionally signed
    /// integer: "0042", "12ab", " 123" and "-123" have the form; "123", "12345", "abcd" do not.
    static bool hasPairingNumberForm(const QString &text);

    ConnectionManager *connectionDelegate() const;
    void setConnectionDelegate(ConnectionManager *connectionDelegate);

    /// Sends the number as typed and closes the panel; does nothing while the number lacks the
    /// form.
    void okClicked();
    /// Closes the panel without an answer: the phone that asked has gone.
    void dismiss();
    /// Sends the refusal and closes the panel; closing the panel in any other way does the same.
    void cancelClicked();

Q_SIGNALS:
    void pairingNumberChanged(const QString &pairingNumber);
    void pairingNumberOkChanged(bool pairingNumberOk);
    /// The panel is to go, before the manager hears of the answer.
    void windowHidden();
    /// The panel closed by OK, Cancel or `dismiss()`, after the manager was told.
    void closed();

private:
    void close();

    QString m_pairingNumber;
    bool m_pairingNumberOk = false;
    bool m_windowShown = false;
    QString m_peerAddress;
    QPointer<ConnectionManager> m_connectionDelegate;
};

} // namespace phonlink
