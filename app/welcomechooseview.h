#pragma once

#include <QWidget>

#include <functional>

class QLabel;

namespace tarnwick {

/// One large choice of the welcome window: picture, title and details. It lights up while the
/// button is held over it and acts only when released over it.
class WelcomeChooseView final : public QWidget {
public:
    explicit WelcomeChooseView(QWidget *parent = nullptr);

    void setIcon(const QPixmap &icon);
    void setTitle(const QString &title);
    QString title() const;
    void setDetails(const QString &details);
    QString details() const;
    bool isHighlighted() const { return m_highlighted; }
    void setHighlighted(bool highlighted);
    /// What a release over the tile does.
    void setAction(std::function<void()> action) { m_action = std::move(action); }

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    void updateColors();

    QLabel *m_iconView;
    QLabel *m_titleLabel;
    QLabel *m_detailsLabel;
    bool m_highlighted = false;
    bool m_tracking = false;
    std::function<void()> m_action;
};

} // namespace tarnwick
