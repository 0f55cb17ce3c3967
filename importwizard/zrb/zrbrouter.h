#pragma once

#include "zrbimporter.h"

#include <importwizard/importrouter.h>
#include <importwizard/loadoldfilesviewcontrollerdelegate.h>

namespace tarnwick {

/// The wizard's route for a ZRB data folder: it checks the chosen folder and makes the
/// importer.
class ZRBRouter final : public ImportRouter, public LoadOldFilesViewControllerDelegate {
public:
    ZRBRouter(NavigationViewController *navigation, std::shared_ptr<ZRBAccountsReview> review,
              ZRBPaymentSerialization::TemplateMatcher hasMatchingTemplate);
    ~ZRBRouter() override;

    QString windowPrefix() const override;
    /// The message for a source that does not exist or lacks a required table; none when the
    /// folder can be imported.
    std::optional<QString> validateOldFile(const QUrl &url) override;
    void loadOldFilesViewController(LoadOldFilesViewController *screen, const QUrl &oldFile,
                                    const QUrl &newFile) override;

private:
    std::shared_ptr<ZRBAccountsReview> m_review;
    ZRBPaymentSerialization::TemplateMatcher m_hasMatchingTemplate;
};

} // namespace tarnwick
