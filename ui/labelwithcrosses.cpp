#include "labelwithcrosses.h"

#include "crossview.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>

#include <cmath>

namespace tarnwick {

namespace {

/// The space between the caption and each cross.
constexpr int crossSpacing = 5;

} // namespace

LabelWithCrosses::LabelWithCrosses(QWidget *parent)
    : QWidget(parent)
    , m_label(new QLabel(this))
    , m_firstCross(new CrossView(this))
    , m_secondCross(new CrossView(this))
{
    QFont bold = QApplication::font();
    bold.setPointSizeF(14);
    bold.setBold(true);
    m_label->setFont(bold);
    m_label->setTextFormat(Qt::PlainText);
    m_label->setWordWrap(false);
    for (CrossView *cross : {m_firstCross, m_secondCross})
        cross->setLineWidth(m_crossLineWidth);
    setCrossHeight(m_crossHeight);

    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins({});
    layout->setSpacing(crossSpacing);
    layout->addStretch();
    layout->addWidget(m_firstCross, 0, Qt::AlignVCenter);
    layout->addWidget(m_label, 0, Qt::AlignVCenter);
    layout->addWidget(m_secondCross, 0, Qt::AlignVCenter);
    layout->addStretch();
}

void LabelWithCrosses::setColor(const QColor &color)
{
    m_color = color;
    QPalette palette = m_label->palette();
    palette.setColor(QPalette::WindowText, color);
    m_label->setPalette(palette);
    for (CrossView *cross : {m_firstCross, m_secondCross})
        cross->setColor(color);
}

void LabelWithCrosses::setTitle(const QString &title)
{
    m_title = title;
    m_label->setText(title);
    const bool blank = title.trimmed().isEmpty();
    m_firstCross->setHidden(blank);
    m_secondCross->setHidden(blank);
}

void LabelWithCrosses::setCrossHeight(qreal height)
{
    m_crossHeight = height;
    const int side = std::max(0, int(std::lround(height)));
    for (CrossView *cross : {m_firstCross, m_secondCross})
        cross->setFixedSize(side, side);
}

void LabelWithCrosses::setCrossLineWidth(qreal width)
{
    m_crossLineWidth = width;
    for (CrossView *cross : {m_firstCross, m_secondCross})
        cross->setLineWidth(width);
}

QFont LabelWithCrosses::labelFont() const
{
    return m_label->font();
}

void LabelWithCrosses::setLabelFont(const QFont &font)
{
    m_label->setFont(font);
}

} // namespace tarnwick
