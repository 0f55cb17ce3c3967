#pragma once

#include <QStringList>
#include <QWidget>

#include <functional>

class QCheckBox;
class QListWidget;
class QMenu;

namespace tarnwick {

class WelcomeChooseView;

namespace platform {
class UserDefaults;
}

/// The window that greets the user when no document opens at start: three choices (a new
/// document, an existing one, the data of an earlier product) and the recently opened files.
class WelcomeWindow final : public QWidget {
public:
    struct Services {
        /// Opens the file; `done` learns whether it opened (a failure has been shown by then).
        std::function<void(const QString &path, std::function<void(bool opened)> done)>
            openDocument;
        std::function<void()> newDocument;
        std::function<void()> openExistingDocument;
        std::function<void()> loadOld;
        std::function<void(const QString &path)> reveal;
        /// The recently opened files, newest first.
        std::function<QStringList()> recentDocuments;
    };

    WelcomeWindow(platform::UserDefaults &defaults, Services services, QWidget *parent = nullptr);

    /// The text a recent file is listed with: its name without the last extension.
    static QString displayName(const QString &path);

    QListWidget *recentList() const { return m_list; }
    QWidget *recentArea() const { return m_recentArea; }
    WelcomeChooseView *createNewTile() const { return m_createNew; }
    WelcomeChooseView *openExistingTile() const { return m_openExisting; }
    WelcomeChooseView *loadOldTile() const { return m_loadOld; }
    QCheckBox *displayThisWindow() const { return m_displayThisWindow; }
    QMenu *listMenu() const { return m_listMenu; }

    /// Reads the recent files again; done every time the window is shown.
    void reloadRecentDocuments();
    /// Opens the list's row: the window closes when the file opened and stays when it did not.
    void openRow(int row);
    /// The list menu's items, for the row under the pointer.
    void openFromMenu(int row);
    void revealRow(int row);

protected:
    void showEvent(QShowEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    platform::UserDefaults &m_defaults;
    Services m_services;
    QStringList m_recentDocuments;
    QWidget *m_recentArea = nullptr;
    QListWidget *m_list = nullptr;
    QMenu *m_listMenu = nullptr;
    WelcomeChooseView *m_createNew = nullptr;
    WelcomeChooseView *m_openExisting = nullptr;
    WelcomeChooseView *m_loadOld = nullptr;
    QCheckBox *m_displayThisWindow = nullptr;
};

} // namespace tarnwick
