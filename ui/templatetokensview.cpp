#include "templatetokensview.h"

#include "tokenspopover.h"

#include <QPointer>
#include <QPushButton>
#include <QResizeEvent>

using namespace Qt::StringLiterals;

namespace tarnwick {

namespace {

QPushButton *makeButton(const QString &title, QWidget *parent)
{
    auto *button = new QPushButton(title, parent);
    // Return picks a focused token as Space does.
    button->setAutoDefault(true);
    button->hide();
    return button;
}

} // namespace

TemplateTokensView::TemplateTokensView(QWidget *parent)
    : QWidget(parent)
    , m_moreButton(makeButton(u">"_s, this))
{
    m_moreButton->resize(m_moreButton->sizeHint());
    connect(m_moreButton, &QPushButton::clicked, this, [this] { showMoreTokens(m_moreButton); });
}

void TemplateTokensView::makeButtons()
{
    QList<QPushButton *> made;
    for (const WildcardToken &token : std::as_const(m_tokens)) {
        QPushButton *button = makeButton(token.title, this);
        connect(button, &QPushButton::clicked, this, [this, button] { selectToken(button); });
        made.append(button);
    }
    qDeleteAll(m_buttons);
    m_buttons = made;
    layoutButtons(width());
}

void TemplateTokensView::layoutButtons(int width)
{
    const int moreWidth = m_moreButton->width();
    const int limit = m_isMultilineSupported ? width - m_offset : width - 2 * m_offset - moreWidth;
    int x = m_isMultilineSupported ? m_offset : 0;
    int rowTop = m_offset;
    bool overflowed = false;
    for (QPushButton *button : std::as_const(m_buttons)) {
        if (overflowed) {
            button->hide();
            continue;
        }
        const QSize size = button->sizeHint();
        const bool fits = limit - size.width() - x >= 0;
        if (!fits && m_isMultilineSupported) {
            rowTop += size.height() + 2;
            x = m_offset;
        } else if (!fits) {
            overflowed = true;
            button->hide();
            m_moreButton->move(x, (height() - m_moreButton->height()) / 2);
            m_moreButton->show();
            continue;
        }
        const int y = m_isMultilineSupported ? rowTop : (height() - size.height()) / 2;
        button->setGeometry(x, y, size.width(), size.height());
        button->show();
        x += size.width() + m_offset;
    }
    if (!overflowed)
        m_moreButton->hide();
}

void TemplateTokensView::showMoreTokens(QWidget *sender)
{
    if (!isVisible())
        return;
    qsizetype first = -1;
    for (qsizetype i = 0; i < m_buttons.size(); ++i) {
        if (m_buttons.at(i)->isHidden()) {
            first = i;
            break;
        }
    }
    if (first < 0 || first >= m_tokens.size())
        return;
    auto *popover = new TokensPopover(m_tokens.mid(first), sender);
    popover->show(sender, [view = QPointer(this)](std::optional<WildcardToken> token) {
        if (view && token)
            view->m_selectHandler(*token);
    });
}

void TemplateTokensView::selectToken(QPushButton *sender)
{
    const qsizetype index = m_buttons.indexOf(sender);
    if (index < 0 || index >= m_tokens.size())
        return;
    // The handler may close the popup this view sits in.
    const SelectHandler handler = m_selectHandler;
    handler(m_tokens.at(index));
}

void TemplateTokensView::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    layoutButtons(event->size().width());
}

} // namespace tarnwick
