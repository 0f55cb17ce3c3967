#include "debitaccountcontainerviewcontroller.h"

#include "debitaccountviewmodel.h"

#include <model/debitaccount.h>
#include <ui/localizedstrings.h>

#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace tarnwick {

DebitAccountContainerViewController::DebitAccountContainerViewController(QWidget *parent)
    : QWidget(parent)
    , m_accountName(new QLabel(this))
    , m_saveButton(new QPushButton(this))
{
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(LocalizedStrings::lookup(u"general.windows.create_account"_s)));
    layout->addWidget(m_accountName);
    layout->addStretch(1);
    layout->addWidget(m_saveButton, 0, Qt::AlignRight);
    connect(m_saveButton, &QPushButton::clicked, this, [this] { save(); });
}

void DebitAccountContainerViewController::setSaveTitle(const QString &title)
{
    m_saveTitle = title;
    m_saveButton->setText(title);
}

DebitAccountViewModel *DebitAccountContainerViewController::model() const
{
    return m_model;
}

void DebitAccountContainerViewController::setModel(DebitAccountViewModel *model)
{
    if (m_model && m_model != model && m_model->parent() == this)
        m_model->deleteLater();
    m_model = model;
    if (model)
        model->setParent(this);
    m_accountName->setText(model ? model->name() : QString());
}

void DebitAccountContainerViewController::save()
{
    // The stored account decides: the set-up ends only with a complete one.
    const DebitAccount *account = m_model ? m_model->account() : nullptr;
    if (!account || !account->isDone() || !m_completion)
        return;
    const auto completion = m_completion;
    completion();
}

} // namespace tarnwick
