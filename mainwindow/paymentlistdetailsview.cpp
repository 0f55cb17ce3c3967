#include "paymentlistdetailsview.h"

#include <resources/localizedstrings.h>

#include <QFontMetrics>
#include <QLabel>
#include <QScrollArea>
#include <QStackedLayout>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace tarnwick {

namespace {

// Room the placeholder keeps from the pane's edges.
constexpr int placeholderPadding = 16;

} // namespace

PaymentListDetailsView::PaymentListDetailsView(QWidget *parent)
    : QWidget(parent)
    , m_label(new QLabel(LocalizedStrings::lookup(u"payments.no_selected"_s)))
    , m_scroll(new QScrollArea)
    , m_vibrantView(new QWidget)
{
    m_scroll->setWidgetResizable(true);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    m_scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setBackgroundRole(QPalette::Window);

    m_label->setAlignment(Qt::AlignCenter);
    m_label->setTextInteractionFlags(Qt::NoTextInteraction);
    QFont font = m_label->font();
    font.setPointSize(placeholderPointSize);
    font.setWeight(QFont::Thin);
    m_label->setFont(font);
    QPalette palette = m_label->palette();
    palette.setColor(QPalette::WindowText, QColor(0xa0, 0xa0, 0xa0));
    m_label->setPalette(palette);
    // The text never asks for more room than the pane has: it shrinks instead.
    m_label->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    m_label->setMinimumWidth(0);

    auto *backdrop = new QVBoxLayout(m_vibrantView);
    backdrop->setContentsMargins(placeholderPadding, 0, placeholderPadding, 0);
    backdrop->addWidget(m_label, 0, Qt::AlignVCenter);

    m_stack = new QStackedLayout(this);
    m_stack->addWidget(m_scroll);
    m_stack->addWidget(m_vibrantView);
    setContentAvailable(false);
}

void PaymentListDetailsView::setContent(QWidget *content)
{
    if (QWidget *old = m_scroll->takeWidget())
        old->deleteLater();
    m_content = content;
    if (content)
        m_scroll->setWidget(content);
}

void PaymentListDetailsView::setContentAvailable(bool available)
{
    m_isContentAvailable = available;
    m_stack->setCurrentWidget(available ? static_cast<QWidget *>(m_scroll) : m_vibrantView);
}

void PaymentListDetailsView::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    fitPlaceholder();
}

void PaymentListDetailsView::fitPlaceholder()
{
    const int room = width() - 2 * placeholderPadding;
    QFont font = m_label->font();
    int size = placeholderPointSize;
    for (; size > smallestPlaceholderPointSize; --size) {
        font.setPointSize(size);
        if (QFontMetrics(font).horizontalAdvance(m_label->text()) <= room)
            break;
    }
    font.setPointSize(size);
    m_label->setFont(font);
    m_label->setWordWrap(QFontMetrics(font).horizontalAdvance(m_label->text()) > room);
}

} // namespace tarnwick
