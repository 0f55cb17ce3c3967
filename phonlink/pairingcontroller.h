#pragma once

#include <QObject>
#include <QPointer>
#include <QString>

#include <memory>

class QDialog;

namespace phonlink {

class ConnectionManager;
class PairingPanel;

/// The pairing panel: the user types the number that the phone shows, and OK or Cancel tells the
/// manager. OK is offered only while the number has the expected form; it is sent as typed. The
/// panel opens empty for every request: a number typed for one phone is never offered to the
/// next host that asks.
class PairingController final : public QObject {
    Q_OBJECT
    Q_PROPERTY(
        QString pairingNumber READ pairingNumber WRITE setPairingNumber NOTIFY pairingNumberChanged)
    Q_PROPERTY(bool pairingNumberOk READ pairingNumberOk NOTIFY pairingNumberOkChanged)
public:
    explicit PairingController(QObject *parent = nullptr);
    ~PairingController() override;

    /// The panel, named "PairingPanel"; made with the controller and kept for its lifetime.
    QDialog *window() const;
    /// Shows the panel in front with an empty number, naming the phone's address when there is
    /// one.
    void showWindow(const QString &peerAddress = {});

    QString pairingNumber() const { return m_pairingNumber; }
    /// Also sets `pairingNumberOk`.
    void setPairingNumber(const QString &pairingNumber);
    bool pairingNumberOk() const { return m_pairingNumberOk; }

    /// Four characters (UTF-16 units) that begin, after white space, with an optionally signed
    /// integer: "0042", "12ab", " 123" and "-123" have the form; "123", "12345", "abcd" do not.
    static bool hasPairingNumberForm(const QString &text);

    ConnectionManager *connectionDelegate() const { return m_connectionDelegate; }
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
    /// The panel closed by OK, Cancel or `dismiss()`, after the manager was told.
    void closed();

private:
    void close();

    QString m_pairingNumber;
    bool m_pairingNumberOk = false;
    QPointer<ConnectionManager> m_connectionDelegate;
    std::unique_ptr<PairingPanel> m_window;
};

} // namespace phonlink
