#pragma once

#include <QString>
#include <QWidget>

namespace tarnwick {

/// The base of the import wizard's screens: a two-part title for the wizard's window, and a say
/// over the frame's back button. `windowTitle()` here is the screen's own part of the title,
/// not the title of a widget: the screens are never windows themselves.
class LoadOldBaseViewController : public QWidget {
    Q_OBJECT
public:
    explicit LoadOldBaseViewController(QWidget *parent = nullptr);

    QString windowPrefix() const { return m_windowPrefix; }
    /// Stores the prefix (the source's title) and applies the window title at once.
    void setWindowPrefix(const QString &prefix);
    QString windowTitle() const { return m_windowTitle; }
    void setWindowTitle(const QString &title);

    /// Asked by the back button before it pops this screen; the base lets it go back.
    virtual bool shouldGoBack();

protected:
    /// The window of the wizard reads prefix, " – ", title; nothing while the screen is in no
    /// window.
    void applyWindowTitle();
    /// How wide the window must be for its title bar to show the whole title.
    int titleBarWidth() const;
    /// At least as wide as the window's title needs.
    QSize sizeHint() const override;
    void showEvent(QShowEvent *event) override;

private:
    QString composedTitle() const;

    QString m_windowPrefix;
    QString m_windowTitle;
};

} // namespace tarnwick
