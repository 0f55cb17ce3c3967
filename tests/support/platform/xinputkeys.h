#pragma once

#include <platform/keyboarddevices.h>

#include <QString>

#include <memory>

class QWidget;

namespace tarnwick::test {

/// Keys as an X server with XInput 2 sends them to the program: for each key pressed, the raw
/// event that names the keyboard device that pressed it, through the program's event dispatcher
/// as Qt's X11 platform passes every event on, and then the key event with the same server time
/// and key code. As a busy program gets them, the raw events of several keys come before their
/// key events. The program's `KeyboardDevices` read them as from a server.
class XInputKeys {
public:
    XInputKeys();

    /// What the program reads the devices with.
    std::shared_ptr<platform::KeyboardDevices> devices() const { return m_devices; }

    /// Types \a keys into \a widget, pressed by the keyboard \a device: a Return stands as
    /// `scannerReturn`, a tab as itself.
    void type(QWidget *widget, int device, const QString &keys);
    /// A keyboard comes or goes.
    void deviceCameOrWent();

private:
    static constexpr quint8 opcode = 131;
    std::shared_ptr<platform::KeyboardDevices> m_devices;
    quint32 m_time = 1000;
};

} // namespace tarnwick::test
