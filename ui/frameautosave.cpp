#include "frameautosave.h"

#include <platform/userdefaults.h>

#include <QByteArray>
#include <QSplitter>
#include <QWidget>

namespace tarnwick {

void restoreFrames(QWidget *window, const QString &frameName,
                   std::initializer_list<SplitAutosave> splits)
{
    const platform::UserDefaults &defaults = platform::UserDefaults::standard();
    if (const std::optional<QByteArray> frame = defaults.value<QByteArray>(frameName))
        window->restoreGeometry(*frame);
    for (const SplitAutosave &split : splits)
        if (const std::optional<QByteArray> state = defaults.value<QByteArray>(split.name))
            split.splitter->restoreState(*state);
}

void saveFrames(const QWidget *window, const QString &frameName,
                std::initializer_list<SplitAutosave> splits)
{
    platform::UserDefaults &defaults = platform::UserDefaults::standard();
    defaults.setValue(frameName, window->saveGeometry());
    for (const SplitAutosave &split : splits)
        defaults.setValue(split.name, split.splitter->saveState());
}

} // namespace tarnwick
