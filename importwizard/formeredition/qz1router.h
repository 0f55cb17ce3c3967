#pragma once

#include <importwizard/importrouter.h>
#include <importwizard/loadoldfilesviewcontrollerdelegate.h>

#include <QString>
#include <QStringList>

#include <functional>

namespace tarnwick {

/// The wizard's way through the import of a former-edition document.
class QZ1Router final : public ImportRouter, public LoadOldFilesViewControllerDelegate {
public:
    /// How the file choice is set up for this source.
    struct FileChoice {
        QStringList extensions;
        QString title;
        QString oldFile;
        QString newFile;
    };
    /// Shows the file choice, pushed onto the wizard's frame, with `router` as its delegate.
    using FileChoicePresenter = std::function<void(QZ1Router &router, const FileChoice &choice)>;

    explicit QZ1Router(NavigationViewController *navigation);

    /// The file-choice presenter new routers start with.
    static void setSharedFileChoicePresenter(FileChoicePresenter presenter);
    void setFileChoicePresenter(FileChoicePresenter presenter)
    {
        m_fileChoicePresenter = std::move(presenter);
    }

    QString windowPrefix() const override;
    /// Shows the file choice: one document of the former edition and the new document.
    void start();
    static FileChoice fileChoice();

    std::optional<QString> validateOldFile(const QUrl &url) override;
    void loadOldFilesViewController(LoadOldFilesViewController *screen, const QUrl &oldFile,
                                    const QUrl &newFile) override;

private:
    FileChoicePresenter m_fileChoicePresenter;
};

} // namespace tarnwick
