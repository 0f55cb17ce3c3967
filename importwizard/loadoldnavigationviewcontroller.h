#pragma once

#include <ui/navigationviewcontroller.h>

#include <QPointer>

class QGraphicsOpacityEffect;
class QPushButton;
class QPropertyAnimation;

namespace tarnwick {

class LoadOldBackButton;

/// The import wizard's frame: the screens one after another, with a back button that is shown
/// while two or more screens are stacked and fades during each transition.
class LoadOldNavigationViewController final : public NavigationViewController {
    Q_OBJECT
public:
    explicit LoadOldNavigationViewController(QWidget *parent = nullptr);

    LoadOldBackButton *backButton() const { return m_backButton; }
    /// Closes the wizard on any screen.
    QPushButton *cancelButton() const { return m_cancelButton; }
    /// The opacity the back button has or is fading to.
    qreal backButtonAlpha() const { return m_backButtonAlpha; }

    /// Pops the current screen unless it is a wizard screen that refuses to go back.
    void backAction() override;
    /// Puts the back button into the keyboard loop of the screen shown.
    void fixKeyViewLoop();

protected:
    void willShowController(bool animated) override;
    void didShowController(bool animated) override;
    void didFinishTransition() override;

private:
    void setBackButtonAlpha(qreal alpha, bool animated);

    LoadOldBackButton *m_backButton;
    QGraphicsOpacityEffect *m_opacity;
    QPushButton *m_cancelButton;
    QPointer<QPropertyAnimation> m_fade;
    qreal m_backButtonAlpha = 1.0;
};

} // namespace tarnwick
