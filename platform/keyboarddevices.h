#pragma once

#include "tarnwick_platform_export.h"

#include <QtGlobal>

#include <memory>
#include <optional>

struct xcb_connection_t;

namespace tarnwick::platform {

/// Tells which keyboard sent a key the program gets, where the display server says it: on X11
/// from the raw key events of XInput 2 on the program's own connection, which name the device
/// (a scanner beside the keyboard is a device of its own) of every key pressed on the display.
/// A key event is matched to its raw event by its server time and key code: the program may get
/// several raw events before the key events they belong to. Elsewhere (Wayland, offscreen, a
/// server without XInput 2) it tells nothing.
///
/// The server tells of the keys pressed only while something watches them (`watchKeys`), so
/// that the program does not hear every key of the display for as long as it runs. It tells of
/// keyboards that come and go all the time: the number of a device that went is given to the
/// next one that comes.
class TARNWICK_PLATFORM_EXPORT KeyboardDevices {
public:
    /// Tells nothing.
    KeyboardDevices();
    ~KeyboardDevices();
    KeyboardDevices(const KeyboardDevices &) = delete;
    KeyboardDevices &operator=(const KeyboardDevices &) = delete;

    /// Reads the devices of the X server over \a connection, the program's own, whose events
    /// the program's event dispatcher passes on; tells nothing where the server has no XInput
    /// 2.1 or later.
    static std::unique_ptr<KeyboardDevices> forX11(xcb_connection_t *connection);
    /// Reads the XInput events with the major opcode \a opcode that pass the program's event
    /// dispatcher, without asking a server for any: for events that come from elsewhere.
    static std::unique_ptr<KeyboardDevices> forXInputEvents(quint8 opcode);

    /// The device that pressed the key \a keyCode at the server's time \a time, as a key event's
    /// native scan code and time stamp give them; nothing where the server did not say, or more
    /// than one device pressed that key at that time.
    std::optional<int> deviceOfKey(quint64 time, quint32 keyCode) const;
    /// How often keyboard devices came, went, or were switched on or off, attached or detached
    /// since: a device's number stands for the same keyboard only while this stays the same.
    quint64 changes() const;

    /// The server tells of the keys pressed while the returned object lives.
    [[nodiscard]] std::shared_ptr<void> watchKeys();

private:
    struct Private;
    std::shared_ptr<Private> d;
};

} // namespace tarnwick::platform
