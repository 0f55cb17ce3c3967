#include "approvaldialog.h"

#include <QCoreApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace tarnwick {

namespace {

QString text(const char *source)
{
    return QCoreApplication::translate("tarnwick::ApprovalDialog", source);
}

} // namespace

std::unique_ptr<QDialog> createApprovalDialog(const QString &peerAddress)
{
    auto dialog = std::make_unique<QDialog>();
    dialog->setObjectName(u"ApprovalDialog"_s);
    dialog->setWindowTitle(text("Phone Connection"));
    auto *message = new QLabel(
        text("The phone at %1 sends scanned payment slips, but it has not paired with this "
             "computer over this connection. Allow it to create payments until it disconnects?")
            .arg(peerAddress),
        dialog.get());
    message->setObjectName(u"messageLabel"_s);
    message->setWordWrap(true);
    auto *buttons = new QDialogButtonBox(dialog.get());
    QPushButton *allow = buttons->addButton(text("Allow"), QDialogButtonBox::AcceptRole);
    allow->setObjectName(u"allowButton"_s);
    QPushButton *deny = buttons->addButton(text("Deny"), QDialogButtonBox::RejectRole);
    deny->setObjectName(u"denyButton"_s);
    deny->setDefault(true);
    QObject::connect(buttons, &QDialogButtonBox::accepted, dialog.get(), &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, dialog.get(), &QDialog::reject);
    auto *layout = new QVBoxLayout(dialog.get());
    layout->addWidget(message);
    layout->addWidget(buttons);
    return dialog;
}

} // namespace tarnwick
