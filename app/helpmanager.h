#pragma once

#include <QString>
#include <QUrl>

#include <functional>
#include <optional>

namespace tarnwick {

namespace platform {
class UserDefaults;
}

/// Opens pages of the program's help book in the user's browser. The book is a local HTML
/// file named by a setting; without one (the default) there is no help book and nothing opens.
class HelpManager {
public:
    /// Opens an address in the user's default browser; false when that failed.
    using UrlOpener = std::function<bool(const QUrl &address)>;

    HelpManager(const platform::UserDefaults &defaults, UrlOpener openUrl);

    /// The shared manager: the standard defaults and the desktop's browser.
    static HelpManager &shared();

    /// The setting that names the help book: a file path, taken relative to the program's folder
    /// when it is not absolute.
    static QString bookNameKey();

    /// The page of the book at `anchor` (the book itself for an empty anchor), or none when no
    /// book is named.
    std::optional<QUrl> anchorAddress(const QString &anchor) const;
    /// Opens the page at `anchor`; without a help book nothing happens and nothing is said.
    void openHelpAnchor(const QString &anchor) const;

private:
    const platform::UserDefaults &m_defaults;
    UrlOpener m_openUrl;
};

} // namespace tarnwick
