#pragma once

#include <masterdata/appcast.h>

#include <QPointer>
#include <QUrl>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

class QLabel;
class QProgressBar;
class QPushButton;
class QTextBrowser;

namespace tarnwick {

class Downloader;
class VersionUpdateViewController;

namespace platform {
class UserDefaults;
}

/// Told once the user has chosen in the version-update window.
class VersionUpdateViewControllerDelegate {
public:
    virtual ~VersionUpdateViewControllerDelegate() = default;
    virtual void versionUpdateDidFinish(VersionUpdateViewController &controller) = 0;
};

/// The content of the version-update window: which version is offered and which one is
/// installed, the offered version's release notes, and the choices skip, later and download (or
/// learn more for a version that is only announced). Nothing is installed from here: the choice
/// to update opens the version's download page in the browser.
class VersionUpdateViewController final : public QWidget {
    Q_OBJECT

public:
    /// The largest release-notes page fetched; a larger one is refused while it arrives.
    static constexpr qint64 maximumNotesSize = 1024 * 1024;

    using UrlOpener = std::function<bool(const QUrl &address)>;

    explicit VersionUpdateViewController(platform::UserDefaults &defaults,
                                         QWidget *parent = nullptr);
    ~VersionUpdateViewController() override;

    void setDelegate(VersionUpdateViewControllerDelegate *delegate) { m_delegate = delegate; }
    /// The offered version; the window is filled from it at once.
    void setAppcastItem(const AppUpdateItem &item);
    const std::optional<AppUpdateItem> &appcastItem() const { return m_appcastItem; }
    /// How web pages are opened; the desktop's browser unless set.
    void setUrlOpener(UrlOpener opener) { m_openUrl = std::move(opener); }
    /// Fetches release notes that live on a page of their own; one of its own unless set.
    void setReleaseNotesDownloader(std::shared_ptr<Downloader> downloader);
    /// The installed version and its build, told apart when the offered one reads the same.
    void setInstalledVersion(const QString &version, const QString &build);

    bool hasReleaseNotes() const;
    /// Fills the window from the offered version.
    void configure();
    bool isLoadingFinished() const { return m_isLoadingFinished; }
    bool isSelected() const { return m_isSelected; }

    void skipThisVersion();
    void remindMeLater();
    void installUpdate();
    void openInfoURL();
    /// The window's close button: counts as later unless the user chose already. Always yes.
    bool windowShouldClose();
    /// A link in the release notes: web pages open in the browser once the notes have loaded;
    /// any other address is ignored.
    void openLink(const QUrl &address);

    QLabel *titleLabel() const { return m_title; }
    QLabel *detailsLabel() const { return m_details; }
    QPushButton *skipButton() const { return m_skip; }
    QPushButton *laterButton() const { return m_later; }
    QPushButton *nextButton() const { return m_next; }
    QWidget *releaseNotesViewContainer() const { return m_releaseNotesViewContainer; }
    QTextBrowser *releaseNotesView() const { return m_releaseNotesView; }
    QProgressBar *indicator() const { return m_indicator; }

private:
    void loadReleaseNotes();
    void showReleaseNotes(const QString &html);
    /// In place of notes that could not be fetched: why, as plain text.
    void showReleaseNotesFailure(const QString &detail);
    void choose();

    platform::UserDefaults &m_defaults;
    VersionUpdateViewControllerDelegate *m_delegate = nullptr;
    std::optional<AppUpdateItem> m_appcastItem;
    UrlOpener m_openUrl;
    std::shared_ptr<Downloader> m_downloader;
    QString m_installedVersion;
    QString m_installedBuild;
    QLabel *m_title = nullptr;
    QLabel *m_details = nullptr;
    QLabel *m_releaseNotes = nullptr;
    QWidget *m_releaseNotesViewContainer = nullptr;
    QTextBrowser *m_releaseNotesView = nullptr;
    QProgressBar *m_indicator = nullptr;
    QPushButton *m_skip = nullptr;
    QPushButton *m_later = nullptr;
    QPushButton *m_next = nullptr;
    bool m_isLoadingFinished = false;
    bool m_isSelected = false;
    // Notes that arrive for an item replaced meanwhile are dropped.
    quint64 m_load = 0;
};

} // namespace tarnwick
