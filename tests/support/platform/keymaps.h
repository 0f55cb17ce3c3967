#pragma once

#include <QByteArray>

namespace tarnwick::test {

/// The keymap of the layouts \a layouts with their variants \a variants (comma-separated, as
/// setxkbmap takes them: "us,ch" and ",fr"), compiled from the system's XKB data and written in
/// XKB's text form, as a Wayland compositor sends it; empty where the data has no such layout.
QByteArray keymapText(const char *layouts, const char *variants = "");

} // namespace tarnwick::test
