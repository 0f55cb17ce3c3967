#include "textcontentviewcontroller.h"

#include <QLabel>
#include <QVBoxLayout>

namespace tarnwick {

TextContentViewController::TextContentViewController(QWidget *parent)
    : QWidget(parent)
    , m_label(new QLabel(this))
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(8, 6, 8, 6);
    layout->addWidget(m_label);
    m_label->setWordWrap(true);
    m_label->setMaximumWidth(320);
    m_label->setTextFormat(Qt::PlainText);
}

void TextContentViewController::setStringValue(const QString &text)
{
    m_stringValue = text;
    m_label->setText(text);
}

} // namespace tarnwick
