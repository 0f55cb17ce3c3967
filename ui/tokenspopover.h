#pragma once

#include <model/wildcardtoken.h>

#include <QFrame>
#include <QList>

#include <functional>
#include <optional>

namespace tarnwick {

class TemplateTokensView;

/// A popup that offers wildcards as buttons and reports exactly once: the token picked, or none
/// when it is dismissed (a click outside, Escape). It deletes itself when it closes.
class TokensPopover final : public QFrame {
    Q_OBJECT
public:
    using Completion = std::function<void(std::optional<WildcardToken>)>;
    static constexpr int contentWidth = 250;

    TokensPopover(const QList<WildcardToken> &tokens, QWidget *parent);

    QList<WildcardToken> tokens() const { return m_tokens; }
    TemplateTokensView *tokensView() const { return m_tokensView; }

    /// Shows the tokens below \a anchor; \a completion receives the result.
    void show(QWidget *anchor, Completion completion);

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    void report(std::optional<WildcardToken> token);

    QList<WildcardToken> m_tokens;
    Completion m_completion = [](std::optional<WildcardToken>) {};
    TemplateTokensView *m_tokensView = nullptr;
};

} // namespace tarnwick
