#pragma once

#include <phonlink/connectionprompts.h>

#include <QMessageBox>
#include <QObject>
#include <QPointer>

#include <memory>

class QDialog;

namespace tarnwick {

class PairingPanel;

/// What the phone server asks and tells the user, in windows: the pairing panel, the approval
/// dialog ("ApprovalDialog") and one notice of the code lines not taken
/// ("DroppedCodelinesNotice"), whose count grows until the user closes it.
class PhonlinkPrompts final : public QObject, public phonlink::ConnectionPrompts {
    Q_OBJECT
public:
    explicit PhonlinkPrompts(QObject *parent = nullptr);
    ~PhonlinkPrompts() override;

    void showPairingPanel(phonlink::PairingController &controller,
                          const QString &peerAddress) override;
    void askApproval(const QString &peerAddress, ApprovalAnswer answer) override;
    void withdrawApproval() override;
    void codelinesDropped(int count) override;

    /// The pairing panel of the last request; none before the first.
    QDialog *pairingPanel() const;
    /// The open approval dialog, or none.
    QDialog *approvalDialog() const { return m_approvalDialog.get(); }
    /// The notice of dropped code lines while it is open, or none.
    QMessageBox *droppedNotice() const { return m_droppedNotice; }

private:
    /// Takes the approval dialog away; it may be the sender of the signal being handled.
    void closeApprovalDialog();

    std::unique_ptr<PairingPanel> m_pairingPanel;
    std::unique_ptr<QDialog> m_approvalDialog;
    QPointer<QMessageBox> m_droppedNotice;
    int m_droppedCodelines = 0;
};

} // namespace tarnwick
