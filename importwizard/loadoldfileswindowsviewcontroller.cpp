#include "loadoldfileswindowsviewcontroller.h"

#include <resources/localizedstrings.h>

#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace tarnwick {

LoadOldFilesWindowsViewController::LoadOldFilesWindowsViewController(QWidget *parent)
    : LoadOldFilesViewController(parent)
    , m_passwordField(new QLineEdit(this))
    , m_passwordTitleField(
          new QLabel(LocalizedStrings::loadOldWindowsVersionSelectFilePassword(), this))
{
    m_passwordField->setEchoMode(QLineEdit::Password);
    m_passwordTitleField->setBuddy(m_passwordField);
    fieldsLayout()->addWidget(m_passwordTitleField, 2, 0);
    fieldsLayout()->addWidget(m_passwordField, 2, 1);
    QWidget::setTabOrder(newFileButton(), m_passwordField);
    connect(m_passwordField, &QLineEdit::textChanged, this, [this] { updateContinueButton(); });
}

void LoadOldFilesWindowsViewController::updateContinueButton()
{
    LoadOldFilesViewController::updateContinueButton();
    if (continueButton()->isEnabled() && m_passwordField->text().isEmpty())
        continueButton()->setEnabled(false);
}

} // namespace tarnwick
