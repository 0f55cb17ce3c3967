#pragma once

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
};

} // namespace tarnwick
