#include <platform/keyboarddevices.h>

#include <QAbstractEventDispatcher>

#include <xcb/xinput.h>

#include <gtest/gtest.h>

namespace tarnwick::platform {
namespace {

constexpr quint8 xinput = 131;

// Passes \a event on as Qt's X11 platform passes every event it reads.
template<typename Event>
void dispatch(Event &event)
{
    qintptr result = 0;
    EXPECT_FALSE(QAbstractEventDispatcher::instance()->filterNativeEvent(
        QByteArrayLiteral("xcb_generic_event_t"), &event, &result));
}

void pressed(int source, quint32 time, quint32 keyCode, quint8 extension = xinput,
             uint16_t type = XCB_INPUT_RAW_KEY_PRESS)
{
    xcb_input_raw_key_press_event_t raw{};
    raw.response_type = XCB_GE_GENERIC;
    raw.extension = extension;
    raw.event_type = type;
    // Selected for the master keyboards: the master, and the keyboard that pressed it as source.
    raw.deviceid = 3;
    raw.sourceid = static_cast<xcb_input_device_id_t>(source);
    raw.time = time;
    raw.detail = keyCode;
    dispatch(raw);
}

TEST(KeyboardDevices, TellsTheKeyboardOfEachKeyByItsTimeAndCodeWhileKeysAreWatched)
{
    const auto devices = KeyboardDevices::forXInputEvents(xinput);
    // Unwatched, keys are not heard of.
    pressed(7, 100, 38);
    EXPECT_EQ(devices->deviceOfKey(100, 38), std::nullopt);
    {
        const auto watch = devices->watchKeys();
        // A busy program reads several raw events before it hands out their key events.
        pressed(7, 101, 38);
        pressed(5, 102, 38);
        pressed(7, 102, 39);
        // The same key at the same time from two keyboards names neither.
        pressed(5, 103, 40);
        pressed(7, 103, 40);
        // Another extension's events, and raw releases, are no presses.
        pressed(9, 104, 41, xinput + 1);
        pressed(9, 105, 42, xinput, XCB_INPUT_RAW_KEY_RELEASE);
        const struct {
            quint64 time;
            quint32 code;
            std::optional<int> device;
        } keys[] = {
            {101, 38, 7},
            {102, 38, 5},
            {102, 39, 7},
            {103, 40, std::nullopt},
            {104, 41, std::nullopt},
            {105, 42, std::nullopt},
            {101, 39, std::nullopt},
            // Server time is 32 bits wide.
            {(quint64{1} << 32) + 101, 38, 7},
        };
        for (const auto &key : keys)
            EXPECT_EQ(devices->deviceOfKey(key.time, key.code), key.device)
                << key.time << " " << key.code;
    }
    // What was pressed while watched is forgotten once nothing watches.
    EXPECT_EQ(devices->deviceOfKey(101, 38), std::nullopt);
}

TEST(KeyboardDevices, CountsTheKeyboardsThatComeAndGo)
{
    const auto devices = KeyboardDevices::forXInputEvents(xinput);
    EXPECT_EQ(devices->changes(), 0u);
    xcb_input_hierarchy_event_t changed{};
    changed.response_type = XCB_GE_GENERIC;
    changed.extension = xinput;
    changed.event_type = XCB_INPUT_HIERARCHY;
    changed.flags = XCB_INPUT_HIERARCHY_MASK_SLAVE_REMOVED;
    dispatch(changed);
    EXPECT_EQ(devices->changes(), 1u);
}

TEST(KeyboardDevices, WithoutAServerTellsNothing)
{
    KeyboardDevices none;
    const auto noServer = KeyboardDevices::forX11(nullptr);
    for (KeyboardDevices *devices : {&none, noServer.get()}) {
        const auto watch = devices->watchKeys();
        pressed(7, 200, 38);
        EXPECT_EQ(devices->deviceOfKey(200, 38), std::nullopt);
    }
}

} // namespace
} // namespace tarnwick::platform
