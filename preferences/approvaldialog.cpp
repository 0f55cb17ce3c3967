#include "approvaldialog.h"

#include <resources/localizedstrings.h>

#include <QDialog>
#include <QDialogButtonBox>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace tarnwick {

std::unique_ptr<QDialog> createApprovalDialog(const QString &peerAddress)
{
    auto dialog = std::make_unique<QDialog>();
    dialog->setObjectName(u"ApprovalDialog"_s);
    dialog->setWindowTitle(LocalizedStrings::lookup(u"phonlink.dialog.title"_s));
    auto *message = new QLabel(
        LocalizedStrings::formatValue(u"phonlink.approval.message"_s, peerAddress), dialog.get());
    message->setObjectName(u"messageLabel"_s);
    message->setWordWrap(true);
    auto *buttons = new QDialogButtonBox(dialog.get());
    QPushButton *allow = buttons->addButton(LocalizedStrings::lookup(u"phonlink.approval.allow"_s),
                                            QDialogButtonBox::AcceptRole);
    allow->setObjectName(u"allowButton"_s);
    QPushButton *deny = buttons->addButton(LocalizedStrings::lookup(u"phonlink.approval.deny"_s),
                                           QDialogButtonBox::RejectRole);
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
