#pragma once

#include <QPushButton>

namespace tarnwick {

/// A borderless button that lights up, showing its bezel, while the mouse is over it.
class HighlitedButton : public QPushButton {
    Q_OBJECT

public:
    /// How the button's background is drawn.
    enum class BackgroundStyle { normal = 0, raised = 2 };

    explicit HighlitedButton(QWidget *parent = nullptr);
    explicit HighlitedButton(const QString &title, QWidget *parent = nullptr);

    BackgroundStyle backgroundStyle() const { return m_backgroundStyle; }

protected:
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;

private:
    void setBackgroundStyle(BackgroundStyle style);

    BackgroundStyle m_backgroundStyle = BackgroundStyle::normal;
};

} // namespace tarnwick
