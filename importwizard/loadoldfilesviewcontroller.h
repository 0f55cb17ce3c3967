#pragma once

#include "loadoldbaseviewcontroller.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

class QGridLayout;
class QLabel;
class QPushButton;

namespace tarnwick {

namespace platform {
class UserDefaults;
}

class ErrorTextField;
class LoadOldFilesViewControllerDelegate;

/// The wizard's file step: the earlier product's file or folder, and where the new document goes.
/// The screen checks what it can, lets its router check the source, and hands both paths over.
class LoadOldFilesViewController : public LoadOldBaseViewController {
    Q_OBJECT
public:
    struct Strings {
        QString title;
        QString oldFile;
        QString newFile;
    };
    /// What the source panel offers: files with one of the extensions, or folders.
    struct Settings {
        enum class Kind { file, directory };
        Kind kind = Kind::directory;
        QStringList extensions;

        static Settings file(QStringList extensions) { return {Kind::file, std::move(extensions)}; }
        static Settings directory() { return {}; }
    };
    /// The open and save panels; the program's run as sheets, tests answer at once. A panel
    /// that is cancelled never calls back.
    class FilePanels {
    public:
        using Chosen = std::function<void(const QString &path)>;
        virtual ~FilePanels() = default;
        virtual void chooseOldFile(QWidget *window, const Settings &settings, Chosen chosen) = 0;
        virtual void chooseNewFile(QWidget *window, Chosen chosen) = 0;
    };

    /// Asks whether the existing file at `path` may be replaced by the new document.
    using ReplaceQuestion = std::function<bool(QWidget *window, const QString &path)>;

    explicit LoadOldFilesViewController(QWidget *parent = nullptr);
    ~LoadOldFilesViewController() override;

    /// The panels new screens start with; none restores the file dialogs.
    static void setSharedFilePanels(std::shared_ptr<FilePanels> panels);
    void setFilePanels(std::shared_ptr<FilePanels> panels) { m_panels = std::move(panels); }
    void setReplaceQuestion(ReplaceQuestion question) { m_replaceQuestion = std::move(question); }
    /// Where the "do not show the error sheet again" choice is kept; the user's by default.
    void setDefaults(platform::UserDefaults *defaults) { m_defaults = defaults; }

    const Strings &strings() const { return m_strings; }
    /// Takes effect with `updateTexts()`.
    void setStrings(const Strings &strings) { m_strings = strings; }
    const Settings &settings() const { return m_settings; }
    void setSettings(const Settings &settings) { m_settings = settings; }
    /// The router; not owned, it outlives the screens it shows.
    LoadOldFilesViewControllerDelegate *delegate() const { return m_delegate; }
    void setDelegate(LoadOldFilesViewControllerDelegate *delegate) { m_delegate = delegate; }

    /// Continue is possible once both paths are filled in.
    virtual void updateContinueButton();
    void selectOldFile();
    void selectNewFile();
    /// Marks what is wrong with the paths, or hands them to the router.
    void validateAndContinue();
    void updateTexts();

    QLabel *titleLabel() const { return m_titleLabel; }
    ErrorTextField *oldFileField() const { return m_oldFileField; }
    ErrorTextField *newFileField() const { return m_newFileField; }
    QLabel *oldFileTitleField() const { return m_oldFileTitleField; }
    QLabel *newFileTitleField() const { return m_newFileTitleField; }
    QPushButton *oldFileButton() const { return m_oldFileButton; }
    QPushButton *newFileButton() const { return m_newFileButton; }
    QPushButton *continueButton() const { return m_continueButton; }

protected:
    void showEvent(QShowEvent *event) override;
    /// Where a subclass adds its own rows, above the continue button.
    QGridLayout *fieldsLayout() const { return m_fields; }

private:
    void showErrorSheet();

    Strings m_strings;
    Settings m_settings;
    LoadOldFilesViewControllerDelegate *m_delegate = nullptr;
    std::shared_ptr<FilePanels> m_panels;
    platform::UserDefaults *m_defaults = nullptr;
    ReplaceQuestion m_replaceQuestion;
    /// The new path the save panel chose; it asked about replacing a file there itself.
    QString m_confirmedNewPath;
    QLabel *m_titleLabel;
    ErrorTextField *m_oldFileField;
    ErrorTextField *m_newFileField;
    QLabel *m_oldFileTitleField;
    QLabel *m_newFileTitleField;
    QPushButton *m_oldFileButton;
    QPushButton *m_newFileButton;
    QPushButton *m_continueButton;
    QGridLayout *m_fields;
};

} // namespace tarnwick
