#pragma once

#include "tarnwick_platform_export.h"

#include <QByteArray>
#include <QString>

#include <memory>
#include <optional>

struct xcb_connection_t;

namespace tarnwick::platform {

/// Reads the keyboard layout that the computer reads keys with from the keyboard map the display
/// server holds: the X server's XKB map, or the keymap a Wayland compositor sends. The language
/// settings say nothing about it: a Swiss German system is often typed on with a US map. The
/// map is read anew each time it is asked for, since the user may switch between its layouts.
class TARNWICK_PLATFORM_EXPORT KeyboardMapReader {
public:
    /// A layout of a keyboard map, by the names XKB gives it.
    struct Layout {
        /// The layout, "ch" or "us"; empty where the system's list of layouts knows none by the
        /// name the map gives it, or the map does not tell which of its layouts is in use.
        QString name;
        /// The layout's variant, "fr" for the Swiss French one; empty for the layout's default.
        QString variant;
        /// The name the map gives the layout, "French (Switzerland)".
        QString description;
        /// The map's group that has it, from 0; -1 where the map does not tell which is in use.
        int group = 0;

        bool operator==(const Layout &) const = default;
    };

    /// A reader that reads no map, for where there is none to read (no display connection, an
    /// offscreen program, a platform other than X11 and Wayland).
    KeyboardMapReader();
    ~KeyboardMapReader();
    KeyboardMapReader(const KeyboardMapReader &) = delete;
    KeyboardMapReader &operator=(const KeyboardMapReader &) = delete;

    /// Reads the map of the X server over \a connection, the program's own; no map where the
    /// server has no XKB.
    static std::unique_ptr<KeyboardMapReader> forX11(xcb_connection_t *connection);
    /// Reads the map that the session's Wayland compositor sends, over a connection of its own.
    static std::unique_ptr<KeyboardMapReader> forWayland();
    /// The same over the connected socket \a fd, which the connection owns once made.
    static std::unique_ptr<KeyboardMapReader> forWaylandSocket(int fd);

    /// The layout of the map's active group; nothing where no map can be read.
    std::optional<Layout> activeLayout();

    /// The layout of group \a group (from 0) of \a keymap, a keymap in XKB's text form as a
    /// Wayland compositor sends it; nothing where the text is no keymap or has no such group.
    std::optional<Layout> layoutOfKeymap(const QByteArray &keymap, int group);

private:
    struct Private;
    std::unique_ptr<Private> d;
};

} // namespace tarnwick::platform
