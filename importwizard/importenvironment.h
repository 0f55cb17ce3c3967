#pragma once

#include "importerroralert.h"

#include <import/importreport.h>

#include <ui/alertdescription.h>

#include <QString>

#include <functional>
#include <memory>
#include <optional>

namespace tarnwick {

class NavigationViewController;

/// The document controller as the import sees it: it opens the new document.
class DocumentOpener {
public:
    enum class Display { No, Yes };
    /// Called once opening has finished, with the failure when there was one.
    using Completion = std::function<void(const std::optional<ImportError> &error)>;

    virtual ~DocumentOpener() = default;
    virtual void openDocument(const QString &path, Display display, Completion completion) = 0;
};

/// Runs modal alerts for the import.
class AlertPresenter {
public:
    virtual ~AlertPresenter() = default;
    /// Returns once the user has dismissed the alert.
    virtual void runModal(const AlertDescription &alert, QWidget *window) = 0;
};

/// The services an importer leans on outside the import. The program installs its own once at
/// start; tests give an importer recording ones.
struct ImportEnvironment {
    std::shared_ptr<DocumentOpener> opener;
    std::shared_ptr<AlertPresenter> alerts;
    /// Closes the wizard's window; `navigation` may be gone already.
    std::function<void(NavigationViewController *navigation)> closeWizard;
    /// Once the new document is open: shows what the import left out or changed, and runs
    /// `close` when the user is done with it. None closes the wizard at once.
    std::function<void(NavigationViewController *navigation,
                       const QList<ImportReport::Entry> &entries, std::function<void()> close)>
        showReport;

    /// What new importers start with: alerts as message boxes, the wizard closed by closing the
    /// frame's window, the report on the wizard's last screen, and no opener until the program
    /// installs one.
    static ImportEnvironment shared();
    static void setShared(ImportEnvironment environment);
    /// Shows the report on the wizard's last screen in place of the top one; without a wizard
    /// it closes at once.
    static void showReportScreen(NavigationViewController *navigation,
                                 const QList<ImportReport::Entry> &entries,
                                 std::function<void()> close);
};

} // namespace tarnwick
