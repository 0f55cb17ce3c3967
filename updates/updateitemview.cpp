#include "updateitemview.h"

#include <resources/imageasset.h>

#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>

using namespace Qt::StringLiterals;

namespace tarnwick {

namespace {

QLabel *makeLabel(QWidget *parent, qreal pointSize, QFont::Weight weight)
{
    auto *label = new QLabel(parent);
    QFont font = label->font();
    font.setPointSizeF(pointSize);
    font.setWeight(weight);
    label->setFont(font);
    label->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    label->setTextInteractionFlags(Qt::NoTextInteraction);
    label->setWordWrap(false);
    return label;
}

} // namespace

UpdateItemView::UpdateItemView(QWidget *parent)
    : QWidget(parent)
    , m_iconView(new QLabel(this))
    , m_textField(makeLabel(this, 13, QFont::Normal))
    , m_statusField(makeLabel(this, 10, QFont::Thin))
    , m_progressIndicator(new QProgressBar(this))
{
    setUpLayout();
    setIcon(u"ok"_s);
}

void UpdateItemView::setUpLayout()
{
    m_progressIndicator->setRange(0, 100);
    m_progressIndicator->setValue(100);
    m_progressIndicator->setTextVisible(false);
    m_iconView->setFixedSize(16, 16);
    m_iconView->setScaledContents(true);
    m_textField->setMinimumWidth(150);
    m_statusField->setMinimumWidth(120);
    setFixedHeight(rowHeight);

    // Icon 10 after the row's edge, name 10 after the icon, the bar 5 from its neighbours.
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(10, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(m_iconView, 0, Qt::AlignVCenter);
    layout->addSpacing(10);
    layout->addWidget(m_textField, 0, Qt::AlignVCenter);
    layout->addSpacing(5);
    layout->addWidget(m_progressIndicator, 1, Qt::AlignVCenter);
    layout->addSpacing(5);
    layout->addWidget(m_statusField, 0, Qt::AlignVCenter);
}

QString UpdateItemView::text() const
{
    return m_textField->text();
}

void UpdateItemView::setText(const QString &text)
{
    m_textField->setText(text);
}

QString UpdateItemView::status() const
{
    return m_statusField->text();
}

void UpdateItemView::setStatus(const QString &status)
{
    m_statusField->setText(status);
}

void UpdateItemView::setIcon(const QString &name)
{
    m_iconName = name;
    m_iconView->setPixmap(ImageAsset{name}.image());
}

} // namespace tarnwick
