#include "loadoldinstructionsviewcontroller.h"

#include "loadoldinstructionsview.h"

#include <resources/localizedstrings.h>

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace tarnwick {

LoadOldInstructionsViewController::LoadOldInstructionsViewController(QWidget *parent)
    : LoadOldBaseViewController(parent)
    , m_titleLabel(new QLabel(this))
    , m_instructions(new LoadOldInstructionsView(this))
    , m_continueButton(new QPushButton(LocalizedStrings::generalButtonContinue(), this))
{
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_titleLabel);
    layout->addWidget(m_instructions, 1);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(m_continueButton);
    layout->addLayout(buttons);
    QFont heading = m_titleLabel->font();
    heading.setBold(true);
    m_titleLabel->setFont(heading);
    m_titleLabel->setWordWrap(true);
    m_continueButton->setDefault(true);
    connect(m_continueButton, &QPushButton::clicked, this, [this] { continueAction(); });
    setWindowTitle(LocalizedStrings::loadOldInstructionsWindowTitle());
    updateTexts();
}

void LoadOldInstructionsViewController::updateTexts()
{
    m_titleLabel->setText(m_strings.title);
    applyWindowTitle();
    m_instructions->setInstructions(m_strings.text);
}

void LoadOldInstructionsViewController::continueAction()
{
    if (m_completion)
        m_completion();
}

} // namespace tarnwick
