#include "ibanconversionhintviewcontroller.h"

#include <resources/localizedstrings.h>

#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace tarnwick {

IBANConversionHintViewController::IBANConversionHintViewController(QWidget *parent)
    : QFrame(parent, Qt::Popup)
    , m_title(new QLabel(LocalizedStrings::lookup(u"debit_account.account_number.info"_s), this))
    , m_additionalTextField(new QLabel(this))
    , m_button(new QPushButton(LocalizedStrings::lookup(u"debit_account.convert_number"_s), this))
{
    setObjectName(u"ibanConversionHint"_s);
    setAttribute(Qt::WA_DeleteOnClose);
    setFrameShape(QFrame::StyledPanel);
    m_title->setWordWrap(true);
    m_additionalTextField->setWordWrap(true);
    m_additionalTextField->setTextInteractionFlags(Qt::TextSelectableByMouse);
    m_additionalTextField->hide();
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_title);
    layout->addWidget(m_additionalTextField);
    layout->addWidget(m_button, 0, Qt::AlignRight);
    connect(m_button, &QPushButton::clicked, this, &IBANConversionHintViewController::buttonAction);
}

void IBANConversionHintViewController::setDelegate(
    QObject *owner, IBANConversionHintViewControllerDelegate *delegate)
{
    m_delegateOwner = owner;
    m_delegate = delegate;
}

void IBANConversionHintViewController::setAdditionalText(const QString &text)
{
    m_additionalText = text;
    m_additionalTextField->setText(text);
    m_additionalTextField->setVisible(!text.isEmpty());
    adjustSize();
}

void IBANConversionHintViewController::popUp(QWidget *anchor)
{
    adjustSize();
    move(anchor->mapToGlobal(anchor->rect().bottomLeft()));
    QFrame::show();
}

void IBANConversionHintViewController::buttonAction()
{
    // A popup keeps the input to itself; the sheet the delegate opens would get none.
    close();
    if (m_delegateOwner && m_delegate)
        m_delegate->showIBANConversion();
}

} // namespace tarnwick
