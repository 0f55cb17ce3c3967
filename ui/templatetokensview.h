#pragma once

#include <model/wildcardtoken.h>

#include <QList>
#include <QWidget>

#include <functional>

class QPushButton;

namespace tarnwick {

/// One button per wildcard, laid out in rows, or in one row that ends in a ">" button when the
/// width runs out; ">" offers the wildcards whose buttons did not fit.
class TemplateTokensView final : public QWidget {
    Q_OBJECT
public:
    using SelectHandler = std::function<void(const WildcardToken &)>;

    explicit TemplateTokensView(QWidget *parent = nullptr);

    void setSelectHandler(SelectHandler handler) { m_selectHandler = std::move(handler); }
    QList<WildcardToken> tokens() const { return m_tokens; }
    void setTokens(const QList<WildcardToken> &tokens) { m_tokens = tokens; }
    bool isMultilineSupported() const { return m_isMultilineSupported; }
    void setMultilineSupported(bool supported) { m_isMultilineSupported = supported; }
    /// The margin and the spacing of the layout.
    int offset() const { return m_offset; }
    void setOffset(int offset) { m_offset = offset; }
    QPushButton *moreButton() const { return m_moreButton; }
    QList<QPushButton *> buttons() const { return m_buttons; }

    /// Makes one button per token, in order, and lays them out.
    void makeButtons();
    void layoutButtons(int width);
    /// Offers, beside \a sender, the tokens whose buttons did not fit in the row.
    void showMoreTokens(QWidget *sender);
    /// Reports the token of \a sender, one of the token buttons.
    void selectToken(QPushButton *sender);

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    SelectHandler m_selectHandler = [](const WildcardToken &) {};
    QList<WildcardToken> m_tokens;
    bool m_isMultilineSupported = false;
    int m_offset = 8;
    QPushButton *m_moreButton = nullptr;
    QList<QPushButton *> m_buttons;
};

} // namespace tarnwick
