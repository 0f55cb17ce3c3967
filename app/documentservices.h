#pragma once

#include <platform/expected.h>
#include <platform/store/storerepair.h>
#include <ui/alertdescription.h>

#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

namespace tarnwick {

/// What a document asks of the application shell and of the system when a write fails: alerts,
/// showing a file, repairing a damaged store and the user's Documents folder. Tests answer
/// each of them themselves.
struct DocumentServices {
    /// Shows the alert modally and gives the position of the chosen button (0 for the first).
    std::function<int(const AlertDescription &alert)> runAlert;
    /// Shows the alert as `runAlert` does and hands `shown` a function that takes it away
    /// unanswered (-1): a question that goes by itself once what it asks about has settled.
    std::function<int(const AlertDescription &alert,
                      const std::function<void(std::function<void()> dismiss)> &shown)>
        runDismissibleAlert;
    /// Shows the file in the file manager.
    std::function<void(const QString &path)> revealFile;
    /// How a repair ended: what it copied, or why it failed.
    using RepairResult =
        platform::Expected<platform::StoreRepair::Outcome, platform::StoreRepair::Error>;
    using Repaired = std::function<void(const RepairResult &)>;
    /// Starts the repair of the store `name` in `folder`, keeping the damaged file as
    /// `corruptName`, without waiting for it; `finished` runs later, on this thread. The file is
    /// made anew from the model of its own version, so that an older document is converted
    /// after the repair as before.
    std::function<void(const QString &folder, const QString &name, const QString &corruptName,
                       Repaired finished)>
        repair;
    /// The user's Documents folder, or none.
    std::function<std::optional<QString>()> documentsFolder;

    /// Message boxes, the desktop's file manager, a repair thread, the system's folders.
    static DocumentServices system();
};

} // namespace tarnwick
