#include "phonlinkprompts.h"

#include "approvaldialog.h"
#include "pairingpanel.h"

#include <resources/localizedcount.h>
#include <resources/localizedstrings.h>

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
        m_droppedNotice = new QMessageBox(QMessageBox::Information,
                                          LocalizedStrings::lookup(u"phonlink.dialog.title"_s),
                                          QString(), QMessageBox::Ok);
        m_droppedNotice->setObjectName(u"DroppedCodelinesNotice"_s);
        m_droppedNotice->setAttribute(Qt::WA_DeleteOnClose);
        connect(m_droppedNotice, &QDialog::finished, this, [this] { m_droppedCodelines = 0; });
    }
    // One notice, its count kept up to date, however many lines the bursts held.
    m_droppedNotice->setText(formatCount(u"phonlink.dropped_codelines"_s, m_droppedCodelines));
    if (!m_droppedNotice->isVisible())
        m_droppedNotice->show();
}

} // namespace tarnwick
