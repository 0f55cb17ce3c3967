#pragma once

#include <QString>
#include <QWidget>

#include <optional>

class QTextBrowser;

namespace tarnwick {

/// A window showing one of the program's own pages (credits, version information).
class HTMLViewController : public QWidget {
public:
    explicit HTMLViewController(QWidget *parent = nullptr);

    std::optional<QString> htmlName() const { return m_htmlName; }
    /// The page's name without extension; loads it at once.
    void setHtmlName(const QString &name);
    /// Loads the page, or reloads it when one is shown already.
    void loadContent();
    QTextBrowser *htmlView() const { return m_view; }
    /// The resource the page comes from: its translation into \a language when there is one.
    static QString resourcePath(const QString &name, const QString &language = {});

private:
    QTextBrowser *m_view;
    std::optional<QString> m_htmlName;
};

/// The credits page.
class CreditsViewController final : public HTMLViewController {
public:
    explicit CreditsViewController(QWidget *parent = nullptr);
};

/// The page about this version; showing it counts as having seen it.
class VersionInfoViewController final : public HTMLViewController {
public:
    explicit VersionInfoViewController(QWidget *parent = nullptr);
};

/// The release notes that come with the program.
class ReleaseNotesViewController final : public HTMLViewController {
public:
    explicit ReleaseNotesViewController(QWidget *parent = nullptr);

protected:
    void closeEvent(QCloseEvent *event) override;
};

/// The about window: name, version, information and the way to the credits.
class AboutWindow final : public QWidget {
public:
    explicit AboutWindow(QWidget *parent = nullptr);
};

} // namespace tarnwick
