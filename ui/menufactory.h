#pragma once

#include <QHash>
#include <QKeySequence>
#include <QList>
#include <QString>

#include <functional>
#include <optional>

class QAction;
class QMenu;
class QMenuBar;
class QWidget;

namespace tarnwick {

/// What a document (or another window's owner) answers for the menu items it knows.
class MenuTarget {
public:
    virtual ~MenuTarget() = default;
    /// Runs the item's action; false when this target does not know the item.
    virtual bool perform(const QString &item) = 0;
    /// Whether the item is enabled, or none when this target does not know it.
    virtual std::optional<bool> validate(const QString &item, int tag) = 0;
    /// The item's title when it depends on the target's state ("Undo Delete Payments"), or none
    /// to keep the menu's own.
    virtual std::optional<QString> title(const QString &item)
    {
        (void)item;
        return std::nullopt;
    }
    /// Why the item is disabled, when the user cannot tell; empty when it says nothing.
    virtual QString disabledReason(const QString &item) const
    {
        Q_UNUSED(item);
        return {};
    }
};

/// The title of the Undo or Redo item for the step named \a stepName (empty: no name).
QString undoItemTitle(bool redo, const QString &stepName);

/// The items that open a window of a document carry this tag: once the document has a
/// complete debit account they are always enabled.
inline constexpr int windowItemTag = 99;

/// How a document decides on one of its items: nothing before it has a complete debit account,
/// window items always afterwards, and the item's own rule for the rest.
bool validateDocumentItem(bool isValidAccount, int tag, bool inherited);

/// Sends menu items to the active window, then its document, when they know them, else to the
/// program.
class MenuDispatcher {
public:
    /// The files of File ▸ Open Recent: which they are (newest first), opening one, forgetting
    /// them all.
    struct RecentDocuments {
        std::function<QStringList()> list;
        std::function<void(const QString &)> open;
        std::function<void()> clear;
    };

    void setApplicationAction(const QString &item, std::function<void()> action);
    void setRecentDocuments(RecentDocuments recent) { m_recent = std::move(recent); }
    const RecentDocuments &recentDocuments() const { return m_recent; }
    /// The active window's document, or none.
    void setActiveTarget(std::function<MenuTarget *()> activeTarget);
    /// The active window itself when it answers items of its own (its selection), asked before
    /// its document; or none.
    void setWindowTarget(std::function<MenuTarget *()> windowTarget);

    void perform(const QString &item) const;
    bool validate(const QString &item, int tag) const;
    /// The title the active window or its document gives the item, or none.
    std::optional<QString> title(const QString &item) const;
    /// Why the item is disabled, as its targets say; empty when they say nothing.
    QString disabledReason(const QString &item) const;
    /// Enables, disables and retitles a menu's items just before it opens; a disabled item with
    /// a reason shows it as its tool tip.
    void validate(QMenu &menu) const;

private:
    QHash<QString, std::function<void()>> m_applicationActions;
    RecentDocuments m_recent;
    std::function<MenuTarget *()> m_activeTarget;
    std::function<MenuTarget *()> m_windowTarget;
};

/// Builds the menu bar of a window: each window has its own, with the same items.
class MenuFactory {
public:
    struct Item {
        QString name; // the action's object name, e.g. "about_version"
        QString key;  // its title's key in the strings table
        int tag = 0;
        QKeySequence shortcut;
    };
    struct Menu {
        QString key;
        QList<Item> items; // an empty name stands for a separator
    };

    /// The menus in menu-bar order; Help is the last.
    static const QList<Menu> &menus();
    /// The names of the items that carry `windowItemTag`.
    static QStringList windowItems();
    static QMenuBar *makeMenuBar(QWidget *window, const MenuDispatcher &dispatcher);
    /// The name of the submenu of the recent files, and of the full-screen item, which the
    /// dispatcher answers for the window in front.
    static constexpr QStringView openRecentItem = u"openRecent";
    static constexpr QStringView fullScreenItem = u"toggleFullScreen";
};

} // namespace tarnwick
