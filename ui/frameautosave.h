#pragma once

#include <QString>

#include <initializer_list>

class QSplitter;
class QWidget;

namespace tarnwick {

/// A split view whose divider positions are kept between runs under a setting's name.
struct SplitAutosave {
    QSplitter *splitter = nullptr;
    QString name;
};

/// Gives \a window the frame kept under \a frameName, and each split view the state kept under
/// its name; what was never kept stays as it is.
void restoreFrames(QWidget *window, const QString &frameName,
                   std::initializer_list<SplitAutosave> splits = {});

/// Keeps the frame of \a window under \a frameName and each split view's state under its name.
void saveFrames(const QWidget *window, const QString &frameName,
                std::initializer_list<SplitAutosave> splits = {});

} // namespace tarnwick
