#pragma once

#include "loadoldfilesviewcontroller.h"

#include <QString>

#include <functional>
#include <memory>

namespace tarnwick {

class ImportRouter;
class ImporterDelegate;
class LoadOldBaseViewController;
class LoadOldAccountsListViewControllerDelegate;
class LoadOldFilesViewControllerDelegate;
class ZRBRouter;
struct AccountReviewInput;

/// Pushes the instruction screen of a source; its continue runs `completion`.
void showLoadOldInstructions(ImportRouter &router, const QString &title, const QString &text,
                             std::function<void()> completion);

/// Sets up a file step for a source and pushes it, with `delegate` (the router) deciding.
void showLoadOldFiles(ImportRouter &router, std::unique_ptr<LoadOldFilesViewController> screen,
                      LoadOldFilesViewControllerDelegate *delegate,
                      const LoadOldFilesViewController::Settings &settings,
                      const LoadOldFilesViewController::Strings &strings);

/// The ZRB source: its instructions, then the choice of its data folder.
void showZRBInstructions(ZRBRouter &router);

/// Puts `screen` in place of the top screen (a progress screen); while the frame is busy with a
/// transition, as soon as it is over.
void showReplacingTop(ImporterDelegate &router, std::unique_ptr<LoadOldBaseViewController> screen);

/// Shows the account review over `input` in place of the progress screen.
void showAccountsReview(ImporterDelegate &router, std::shared_ptr<AccountReviewInput> input,
                        std::weak_ptr<LoadOldAccountsListViewControllerDelegate> delegate);

/// Makes the routers and importers show the wizard's own file and review screens.
void installLoadOldPresenters();

} // namespace tarnwick
