#pragma once

#include "errorpopupbutton.h"

#include <QIcon>
#include <QString>

#include <functional>
#include <optional>

namespace tarnwick {

/// The 16-point icon of the file or folder at \a path, as the file manager shows it.
QIcon smallIcon(const QString &path);

/// A pop-up button for choosing a folder: its menu shows the current folder with its icon, a
/// separator and "Choose…", which opens a folder panel. The button keeps no setting of its own:
/// the owner hands the folder in through `setPath()` and stores what `actionHandler` reports.
class ChooseLocationButton final : public ErrorPopUpButton {
    Q_OBJECT
public:
    static constexpr int chooseTag = -1;
    /// Asks for a folder, starting in \a folder, and hands the answer to \a done: none when the
    /// user cancels.
    using FolderPanel = std::function<void(QWidget *window, const QString &folder,
                                           std::function<void(std::optional<QString>)> done)>;
    /// The same, answering at once.
    using ModalFolderPanel =
        std::function<std::optional<QString>(QWidget *window, const QString &folder)>;

    explicit ChooseLocationButton(QWidget *parent = nullptr);

    QString path() const { return m_path; }
    /// Stores the folder and rebuilds the menu.
    void setPath(const QString &path);
    /// Shown while the path is empty: the user's Downloads folder, or empty when there is none.
    QString defaultPath() const { return m_defaultPath; }
    void setDefaultPath(const QString &path) { m_defaultPath = path; }
    void setActionHandler(std::function<void(const QString &)> handler)
    {
        m_actionHandler = std::move(handler);
    }
    /// Replaces the folder dialog, for tests and for owners with a panel of their own.
    void setFolderPanel(FolderPanel panel) { m_folderPanel = std::move(panel); }
    void setFolderPanel(ModalFolderPanel panel);

    void reloadMenu();
    /// Runs the item the user chose: "Choose…" asks for a folder.
    void handleSelection();

private:
    void folderChosen(const std::optional<QString> &folder);

    QString m_path;
    QString m_defaultPath;
    std::function<void(const QString &)> m_actionHandler;
    FolderPanel m_folderPanel;
};

} // namespace tarnwick
