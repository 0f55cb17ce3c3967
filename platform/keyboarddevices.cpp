#include "keyboarddevices.h"

#include <QAbstractNativeEventFilter>
#include <QByteArray>
#include <QCoreApplication>

#include <xcb/xcb.h>
#include <xcb/xinput.h>

#include <array>
#include <cstdlib>
#include <optional>
#include <vector>

namespace tarnwick::platform {

namespace {

struct Free {
    void operator()(void *memory) const { std::free(memory); }
};
template<typename T>
using Reply = std::unique_ptr<T, Free>;

// Sets or clears \a bits in the events this program selects on \a window for \a device, leaving
// the rest as they are: Qt selects events of its own on the root window. Whether they were set
// before; nothing where the server did not answer.
std::optional<bool> selectEvents(xcb_connection_t *connection, xcb_window_t window, uint16_t device,
                                 uint32_t bits, bool on)
{
    xcb_generic_error_t *error = nullptr;
    const Reply<xcb_input_xi_get_selected_events_reply_t> selected(
        xcb_input_xi_get_selected_events_reply(
            connection, xcb_input_xi_get_selected_events(connection, window), &error));
    std::free(error);
    if (!selected)
        return std::nullopt;
    std::vector<uint32_t> mask{0};
    for (auto each = xcb_input_xi_get_selected_events_masks_iterator(selected.get()); each.rem;
         xcb_input_event_mask_next(&each))
        if (each.data->deviceid == device && each.data->mask_len > 0)
            mask.assign(xcb_input_event_mask_mask(each.data),
                        xcb_input_event_mask_mask(each.data) + each.data->mask_len);
    const bool wereSet = (mask[0] & bits) == bits;
    mask[0] = on ? mask[0] | bits : mask[0] & ~bits;
    // The mask's header, then its words.
    std::vector<uint32_t> request(1 + mask.size());
    auto *header = reinterpret_cast<xcb_input_event_mask_t *>(request.data());
    header->deviceid = device;
    header->mask_len = static_cast<uint16_t>(mask.size());
    std::copy(mask.cbegin(), mask.cend(), request.begin() + 1);
    error = xcb_request_check(connection,
                              xcb_input_xi_select_events_checked(connection, window, 1, header));
    const bool done = !error;
    std::free(error);
    if (!done)
        return std::nullopt;
    return wereSet;
}

} // namespace

struct KeyboardDevices::Private final : QAbstractNativeEventFilter {
    xcb_connection_t *connection = nullptr;
    quint8 opcode = 0;
    // The key presses the server told of last, oldest first from `next`: enough for the keys
    // that a busy program gets in one go.
    struct Press {
        quint32 time = 0;
        quint32 keyCode = 0;
        int device = -1;
    };
    std::array<Press, 1024> presses{};
    std::size_t next = 0;
    quint64 changes = 0;
    int watching = 0;
    // The program selected the raw key presses before, for something else: they stay.
    bool keysSelectedBefore = false;

    bool nativeEventFilter(const QByteArray &eventType, void *message, qintptr *) override
    {
        if (eventType != "xcb_generic_event_t")
            return false;
        const auto *event = static_cast<const xcb_generic_event_t *>(message);
        if ((event->response_type & 0x7f) != XCB_GE_GENERIC)
            return false;
        const auto *generic = static_cast<const xcb_ge_generic_event_t *>(message);
        if (generic->extension != opcode)
            return false;
        if (generic->event_type == XCB_INPUT_RAW_KEY_PRESS && watching > 0) {
            const auto *raw = static_cast<const xcb_input_raw_key_press_event_t *>(message);
            // Selected for the master keyboards, a raw event names the keyboard that pressed the
            // key as its source.
            presses[next] = {raw->time, raw->detail, raw->sourceid ? raw->sourceid : raw->deviceid};
            next = (next + 1) % presses.size();
        } else if (generic->event_type == XCB_INPUT_HIERARCHY) {
            ++changes;
        }
        // Qt reads every event as before.
        return false;
    }

    void selectKeys(bool on)
    {
        // Qt's connection goes with the application object.
        if (!connection || !QCoreApplication::instance() || (!on && keysSelectedBefore))
            return;
        for (auto screen = xcb_setup_roots_iterator(xcb_get_setup(connection)); screen.rem;
             xcb_screen_next(&screen)) {
            const auto before =
                selectEvents(connection, screen.data->root, XCB_INPUT_DEVICE_ALL_MASTER,
                             XCB_INPUT_XI_EVENT_MASK_RAW_KEY_PRESS, on);
            if (on && before.value_or(false))
                keysSelectedBefore = true;
        }
    }
};

KeyboardDevices::KeyboardDevices()
    : d(std::make_shared<Private>())
{}

KeyboardDevices::~KeyboardDevices()
{
    if (d->watching > 0)
        d->selectKeys(false);
}

std::unique_ptr<KeyboardDevices> KeyboardDevices::forX11(xcb_connection_t *connection)
{
    if (!connection || xcb_connection_has_error(connection))
        return std::make_unique<KeyboardDevices>();
    const xcb_query_extension_reply_t *extension =
        xcb_get_extension_data(connection, &xcb_input_id);
    if (!extension || !extension->present)
        return std::make_unique<KeyboardDevices>();
    // A client asks for one version of XInput; asking for a lower one than it did before is an
    // error, a higher one gives the one it has.
    bool supported = false;
    for (const uint16_t minor : {4, 3, 2, 1}) {
        xcb_generic_error_t *error = nullptr;
        const Reply<xcb_input_xi_query_version_reply_t> version(xcb_input_xi_query_version_reply(
            connection, xcb_input_xi_query_version(connection, 2, minor), &error));
        std::free(error);
        if (version) {
            // Raw events of master devices name their source from 2.1 on.
            supported = version->major_version > 2 ||
                        (version->major_version == 2 && version->minor_version >= 1);
            break;
        }
    }
    if (!supported)
        return std::make_unique<KeyboardDevices>();
    auto devices = forXInputEvents(extension->major_opcode);
    devices->d->connection = connection;
    // A device that comes may get the number of one that went: the program hears of it all the
    // time.
    for (auto screen = xcb_setup_roots_iterator(xcb_get_setup(connection)); screen.rem;
         xcb_screen_next(&screen))
        selectEvents(connection, screen.data->root, XCB_INPUT_DEVICE_ALL,
                     XCB_INPUT_XI_EVENT_MASK_HIERARCHY, true);
    return devices;
}

std::unique_ptr<KeyboardDevices> KeyboardDevices::forXInputEvents(quint8 opcode)
{
    auto devices = std::make_unique<KeyboardDevices>();
    devices->d->opcode = opcode;
    if (QCoreApplication::instance())
        QCoreApplication::instance()->installNativeEventFilter(devices->d.get());
    return devices;
}

std::optional<int> KeyboardDevices::deviceOfKey(quint64 time, quint32 keyCode) const
{
    if (d->opcode == 0)
        return std::nullopt;
    std::optional<int> device;
    for (const Private::Press &press : d->presses) {
        if (press.device < 0 || press.time != static_cast<quint32>(time) ||
            press.keyCode != keyCode)
            continue;
        if (device && *device != press.device)
            return std::nullopt;
        device = press.device;
    }
    return device;
}

quint64 KeyboardDevices::changes() const
{
    return d->changes;
}

std::shared_ptr<void> KeyboardDevices::watchKeys()
{
    if (d->watching++ == 0)
        d->selectKeys(true);
    return std::shared_ptr<void>(nullptr, [weak = std::weak_ptr<Private>(d)](void *) {
        const auto watched = weak.lock();
        if (!watched || --watched->watching > 0)
            return;
        watched->selectKeys(false);
        // What was pressed while nothing watched is nobody's business.
        watched->presses.fill({});
    });
}

} // namespace tarnwick::platform
