#pragma once

#include <QList>
#include <QString>

namespace tarnwick {

/// Which program the e-banking button may start. A document names its browser, but a document
/// comes from anywhere, so the name alone starts nothing: only a program the user chose on this
/// computer is started by path; any other name leaves the address to the desktop's own browser.
class EbankingBrowser {
public:
    /// The user default that lists the programs chosen on this computer.
    static inline const QString chosenKey = QStringLiteral("ebanking.chosen_browsers");

    /// Notes that the user chose the program at \a path here.
    static void rememberChosen(const QString &path);
    /// The program to start for the browser a document names: its absolute path when the user
    /// chose it on this computer and it is still an executable file; else empty, which opens
    /// the address with the desktop's browser.
    static QString programFor(const QString &named);

    /// A browser installed here that the account editor offers by name.
    struct Installed {
        QString name;
        /// The path of its desktop entry.
        QString path;
        /// Whether the user's settings make it the browser for web addresses.
        bool isDefault = false;
    };
    /// The known browsers installed here, and the user's default browser when it is none of
    /// them, in that order.
    static QList<Installed> installedBrowsers();
    /// The name a desktop entry gives its application, else the file's own name.
    static QString displayName(const QString &path);
};

} // namespace tarnwick
