#include "tokenspopover.h"

#include "screenfit.h"
#include "templatetokensview.h"

#include <QKeyEvent>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

namespace tarnwick {

TokensPopover::TokensPopover(const QList<WildcardToken> &tokens, QWidget *parent)
    : QFrame(parent, Qt::Popup)
    , m_tokens(tokens)
{
    setAttribute(Qt::WA_DeleteOnClose);
    setFrameShape(QFrame::StyledPanel);
}

void TokensPopover::show(QWidget *anchor, Completion completion)
{
    m_tokensView = new TemplateTokensView(this);
    m_tokensView->setMultilineSupported(true);
    m_tokensView->setTokens(m_tokens);
    m_tokensView->makeButtons();
    m_tokensView->setSelectHandler([this](const WildcardToken &token) {
        const Completion chosen = std::exchange(m_completion, [](std::optional<WildcardToken>) {});
        close();
        chosen(token);
    });
    m_tokensView->resize(contentWidth, 0);
    m_tokensView->layoutButtons(contentWidth);
    const QList<QPushButton *> buttons = m_tokensView->buttons();
    const int height = buttons.isEmpty() ? 0 : buttons.last()->geometry().bottom() + 1 + 8;
    m_tokensView->setFixedSize(contentWidth, height);
    m_completion = std::move(completion);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(frameWidth(), frameWidth(), frameWidth(), frameWidth());
    layout->addWidget(m_tokensView);
    adjustSize();
    placePopup(this, anchor);
    QFrame::show();
    if (!buttons.isEmpty())
        buttons.first()->setFocus(Qt::PopupFocusReason);
}

void TokensPopover::keyPressEvent(QKeyEvent *event)
{
    switch (event->key()) {
    case Qt::Key_Right:
    case Qt::Key_Down:
        focusNextChild();
        return;
    case Qt::Key_Left:
    case Qt::Key_Up:
        focusPreviousChild();
        return;
    default:
        QFrame::keyPressEvent(event);
    }
}

void TokensPopover::hideEvent(QHideEvent *event)
{
    QFrame::hideEvent(event);
    report(std::nullopt);
}

void TokensPopover::report(std::optional<WildcardToken> token)
{
    const Completion completion = std::exchange(m_completion, [](std::optional<WildcardToken>) {});
    completion(token);
}

} // namespace tarnwick
