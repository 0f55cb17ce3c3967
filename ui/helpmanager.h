#pragma once

#include <QString>
#include <QUrl>

#include <functional>
#include <optional>

namespace tarnwick {

namespace platform {
class UserDefaults;
}

/// Opens pages of the program's help book. The book that comes with the program opens in the
/// program's own help window; a book the setting names instead (an HTML file on disk) opens in
/// the user's browser.
class HelpManager {
public:
    /// Opens an address in the user's default browser; false when that failed.
    using UrlOpener = std::function<bool(const QUrl &address)>;
    /// Shows a page of the bundled book in the program's help window.
    using BookViewer = std::function<void(const QUrl &address)>;

    HelpManager(const platform::UserDefaults &defaults, UrlOpener openUrl,
                BookViewer showInHelpWindow = {});

    /// The shared manager: the standard defaults, the desktop's browser and one help window.
    static HelpManager &shared();

    /// The setting that names another help book: a file path, taken relative to the program's
    /// folder when it is not absolute. Unset or empty, the bundled book serves.
    static QString bookNameKey();
    /// The resource folder of the bundled book in \a language ("en" or "de"); other languages
    /// get the English book.
    static QString bundledBookFolder(const QString &language);

    /// The page of the book at `anchor` (the start page for an empty anchor). In the bundled
    /// book, that is the page that holds the anchor, or the start page when none does.
    QUrl anchorAddress(const QString &anchor) const;
    /// Opens the page at `anchor`.
    void openHelpAnchor(const QString &anchor) const;

    /// The language of the bundled book shown; by default that of the program's texts.
    void setLanguage(const QString &language) { m_language = language; }

private:
    std::optional<QString> namedBook() const;
    QString language() const;

    const platform::UserDefaults &m_defaults;
    UrlOpener m_openUrl;
    BookViewer m_showInHelpWindow;
    QString m_language;
};

} // namespace tarnwick
