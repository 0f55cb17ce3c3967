#pragma once

#include "loadoldfilesviewcontroller.h"

class QLineEdit;

namespace tarnwick {

/// The file step of the Windows edition: the database file also needs its password, which the
/// screen keeps in its field only.
class LoadOldFilesWindowsViewController final : public LoadOldFilesViewController {
    Q_OBJECT
public:
    explicit LoadOldFilesWindowsViewController(QWidget *parent = nullptr);

    /// Continue also needs a password; a wrong one fails when the import opens the database.
    void updateContinueButton() override;

    QLineEdit *passwordField() const { return m_passwordField; }
    QLabel *passwordTitleField() const { return m_passwordTitleField; }

private:
    QLineEdit *m_passwordField;
    QLabel *m_passwordTitleField;
};

} // namespace tarnwick
