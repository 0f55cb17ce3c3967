#pragma once

#include <QString>

#include <memory>

class QDialog;

namespace tarnwick {

/// Asks the user whether the phone at the given address may send code lines over its present
/// connection. The dialog is accepted by "Allow" and rejected by "Deny" or by being closed; it
/// is not yet shown.
std::unique_ptr<QDialog> createApprovalDialog(const QString &peerAddress);

} // namespace tarnwick
