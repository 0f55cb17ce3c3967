#include "loadoldinstructionsview.h"

#include <QLabel>
#include <QVBoxLayout>

namespace tarnwick {

LoadOldInstructionsView::LoadOldInstructionsView(QWidget *parent)
    : QWidget(parent)
    , m_label(new QLabel(this))
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_label);
    m_label->setWordWrap(true);
    m_label->setTextFormat(Qt::PlainText);
    m_label->setTextInteractionFlags(Qt::TextSelectableByMouse);
}

QString LoadOldInstructionsView::instructions() const
{
    return m_label->text();
}

void LoadOldInstructionsView::setInstructions(const QString &text)
{
    m_label->setText(text);
}

} // namespace tarnwick
