#pragma once

#include <QList>
#include <QString>
#include <QWidget>

#include <functional>
#include <memory>

namespace tarnwick::test {

/// One window the program builds on its own, made new on each call of `make`.
struct MadeWindow {
    QString name;
    std::function<std::unique_ptr<QWidget>()> make;
};

/// Registers every scene of the program, as its start does.
void registerEveryScene();

/// Every window the scene table builds, then the preferences, About, the welcome window, the
/// help window, the CSV import window at its first step and the import wizard. A scene that yields
/// no widget is left out.
QList<MadeWindow> everyWindow();

} // namespace tarnwick::test
