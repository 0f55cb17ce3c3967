#include "xinputkeys.h"

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QWidget>

#include <xcb/xinput.h>

#include <utility>
#include <vector>

namespace tarnwick::test {

namespace {

constexpr char16_t returnMark = u'\u21b5';

// Passes \a event on as Qt's X11 platform passes each event it reads.
template<typename Event>
void dispatch(Event &event)
{
    qintptr result = 0;
    QAbstractEventDispatcher::instance()->filterNativeEvent(
        QByteArrayLiteral("xcb_generic_event_t"), &event, &result);
}

} // namespace

XInputKeys::XInputKeys()
    : m_devices(platform::KeyboardDevices::forXInputEvents(opcode))
{}

void XInputKeys::type(QWidget *widget, int device, const QString &keys)
{
    // A busy program reads a few dozen events at a time before it hands out their key events.
    constexpr qsizetype readAtOnce = 40;
    for (qsizetype start = 0; start < keys.size(); start += readAtOnce) {
        std::vector<std::pair<QChar, quint32>> pressed;
        for (const QChar key : keys.mid(start, readAtOnce)) {
            xcb_input_raw_key_press_event_t raw{};
            raw.response_type = XCB_GE_GENERIC;
            raw.extension = opcode;
            raw.event_type = XCB_INPUT_RAW_KEY_PRESS;
            raw.deviceid = 3;
            raw.sourceid = static_cast<xcb_input_device_id_t>(device);
            raw.time = ++m_time;
            // Any code the map has; a key's code stands for its place, not its character.
            raw.detail = 8 + key.unicode() % 240;
            dispatch(raw);
            pressed.emplace_back(key, raw.detail);
        }
        quint32 time = m_time - static_cast<quint32>(pressed.size());
        for (const auto &[key, code] : pressed) {
            ++time;
            const int qtKey = key == returnMark ? Qt::Key_Return
                              : key == u'\t'    ? Qt::Key_Tab
                                                : Qt::Key_unknown;
            const QString text = key == returnMark ? QStringLiteral("\r") : QString(key);
            for (const QEvent::Type type : {QEvent::KeyPress, QEvent::KeyRelease}) {
                QKeyEvent event(type, qtKey, Qt::NoModifier, code, 0, 0, text);
                event.setTimestamp(time);
                QCoreApplication::sendEvent(widget, &event);
            }
        }
    }
}

void XInputKeys::deviceCameOrWent()
{
    xcb_input_hierarchy_event_t changed{};
    changed.response_type = XCB_GE_GENERIC;
    changed.extension = opcode;
    changed.event_type = XCB_INPUT_HIERARCHY;
    changed.deviceid = XCB_INPUT_DEVICE_ALL;
    changed.time = ++m_time;
    changed.flags = XCB_INPUT_HIERARCHY_MASK_SLAVE_ADDED;
    dispatch(changed);
}

} // namespace tarnwick::test
