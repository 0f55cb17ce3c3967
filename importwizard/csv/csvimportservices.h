#pragma once

#include <QString>

#include <functional>
#include <memory>
#include <optional>

class QWidget;

namespace tarnwick {

namespace platform {
class PersistentStore;
class UserDefaults;
} // namespace platform

struct AlertDescription;

/// What the screens of the CSV import ask of the desktop and of the program: dialogs, the help
/// book, alerts, the settings and the master data. The program's use the desktop's dialogs and
/// the user's settings; tests answer at once.
struct CSVImportServices {
    /// Gets the chosen path; a cancelled dialog never calls back.
    using Chosen = std::function<void(const QString &path)>;

    /// An open dialog for one existing file, window-modal on \a window.
    std::function<void(QWidget *window, Chosen chosen)> chooseCSVFile;
    /// A folder dialog starting at \a folder, window-modal on \a window.
    std::function<void(QWidget *window, const QString &folder, Chosen chosen)> chooseFolder;
    /// A save dialog for the error log, window-modal on \a window.
    std::function<void(QWidget *window, Chosen chosen)> chooseLogFile;
    /// Opens a page of the help book.
    std::function<void(const QString &anchor)> openHelpAnchor;
    /// Runs a modal alert over \a window.
    std::function<void(QWidget *window, const AlertDescription &alert)> runAlert;
    /// Runs a modal question over \a window and gives the position of the button chosen, -1
    /// when none was.
    std::function<int(QWidget *window, const AlertDescription &alert)> askAlert;
    /// The master-data store that completes bank addresses; none leaves them as read.
    std::function<std::shared_ptr<platform::PersistentStore>()> masterData;
    /// Where the choices of the options screen are remembered.
    std::function<platform::UserDefaults &()> defaults;

    /// The desktop's dialogs, the program's help book and master data, the user's settings.
    static CSVImportServices system();
    /// What new screens use: those set last, else the system's.
    static const CSVImportServices &shared();
    /// None restores the system's.
    static void setShared(std::optional<CSVImportServices> services);
};

} // namespace tarnwick
