#include "phonlinkprompts.h"

#include "approvaldialog.h"
#include "pairingpanel.h"

#include <QDialog>

using namespace Qt::StringLiterals;

namespace tarnwick {

PhonlinkPrompts::PhonlinkPrompts(QObject *parent)
    : QObject(parent)
{}

PhonlinkPrompts::~PhonlinkPrompts()
{
    closeApprovalDialog();
    delete m_droppedNotice;
}

QDialog *PhonlinkPrompts::pairingPanel() const
{
    return m_pairingPanel.get();
}

void PhonlinkPrompts::showPairingPanel(phonlink::PairingController &controller, const QString &)
{
    // One panel for the server's one controller, made on the first request and kept.
    if (!m_pairingPanel || m_pairingPanel->controller() != &controller)
        m_pairingPanel = std::make_unique<PairingPanel>(controller);
    m_pairingPanel->showForRequest();
}

void PhonlinkPrompts::askApproval(const QString &peerAddress, ApprovalAnswer answer)
{
    closeApprovalDialog();
    m_approvalDialog = createApprovalDialog(peerAddress);
    connect(m_approvalDialog.get(), &QDialog::finished, this,
            [this, answer = std::move(answer)](int result) {
                // Closing the dialog ends this connection: the answer is kept apart first.
                const ApprovalAnswer give = answer;
                closeApprovalDialog();
                give(result == QDialog::Accepted ? Approval::Allowed : Approval::Denied);
            });
    m_approvalDialog->show();
    m_approvalDialog->raise();
    m_approvalDialog->activateWindow();
}

void PhonlinkPrompts::withdrawApproval()
{
    closeApprovalDialog();
}

void PhonlinkPrompts::closeApprovalDialog()
{
    if (!m_approvalDialog)
        return;
    QDialog *dialog = m_approvalDialog.release();
    disconnect(dialog, nullptr, this, nullptr);
    dialog->hide();
    dialog->deleteLater();
}

void PhonlinkPrompts::codelinesDropped(int count)
{
    m_droppedCodelines += count;
    if (!m_droppedNotice) {
        m_droppedNotice = new QMessageBox(QMessageBox::Information, tr("Phone Connection"),
                                          QString(), QMessageBox::Ok);
        m_droppedNotice->setObjectName(u"DroppedCodelinesNotice"_s);
        m_droppedNotice->setAttribute(Qt::WA_DeleteOnClose);
        connect(m_droppedNotice, &QDialog::finished, this, [this] { m_droppedCodelines = 0; });
    }
    // One notice, its count kept up to date, however many lines the bursts held.
    const QString why = tr("they repeated a line just received, or came faster than payment "
                           "windows can be opened.");
    m_droppedNotice->setText(
        m_droppedCodelines == 1
            ? tr("1 code line from the phone was not taken: it repeated a line just received, or "
                 "came faster than payment windows can be opened.")
            : tr("%1 code lines from the phone were not taken: %2")
                  .arg(m_droppedCodelines)
                  .arg(why));
    if (!m_droppedNotice->isVisible())
        m_droppedNotice->show();
}

} // namespace tarnwick
