#pragma once

#include <QStringList>

namespace tarnwick {

/// Shows \a paths selected in the desktop's file manager; without one on the session bus, opens
/// the folder of the first.
void revealInFileManager(const QStringList &paths);

} // namespace tarnwick
