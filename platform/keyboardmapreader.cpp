/*
 * Finds the keyboard layout in use and names it. A reader works over a borrowed X11 connection or
 * a Wayland connection of its own. `activeLayout` then asks the X server afresh, or takes in what
 * the compositor sent and compiles its last map. Both ways, like `layoutOfKeymap`, end in
 * `layoutOf`, which reads the group's description from the compiled map and has `named` look it up
 * in the system's list. The Wayland callbacks run only within `connect` and `takeSentEvents`, and
 * leave their findings in `WaylandKeyboard` for the next question. Failures give no layout.
 */
#include "keyboardmapreader.h"

#include <wayland-client.h>
#include <xcb/xcb.h>
#include <xkbcommon/xkbcommon-x11.h>
#include <xkbcommon/xkbcommon.h>
#include <xkbcommon/xkbregistry.h>

#include <algorithm>
#include <cstring>
#include <poll.h>
#include <sys/mman.h>
#include <unistd.h>

namespace tarnwick::platform {

namespace {

// The xkbcommon objects are counted by reference, so each owner here gives back its one reference
// instead of deleting.
struct ContextRelease {
    void operator()(xkb_context *context) const { xkb_context_unref(context); }
};
struct KeymapRelease {
    void operator()(xkb_keymap *keymap) const { xkb_keymap_unref(keymap); }
};
struct StateRelease {
    void operator()(xkb_state *state) const { xkb_state_unref(state); }
};
struct RegistryRelease {
    void operator()(rxkb_context *registry) const { rxkb_context_unref(registry); }
};
using Context = std::unique_ptr<xkb_context, ContextRelease>;
using Keymap = std::unique_ptr<xkb_keymap, KeymapRelease>;
using State = std::unique_ptr<xkb_state, StateRelease>;
using Registry = std::unique_ptr<rxkb_context, RegistryRelease>;

// A null text, as for a layout without a variant, becomes an empty string.
QString textOf(const char *text)
{
    return text ? QString::fromUtf8(text) : QString();
}

// What a Wayland compositor tells one client of its seat's keyboard. The compositor tells the
// active group only to the client that has the keyboard's focus, which this connection never
// has; a map of one layout needs no telling.
struct WaylandKeyboard {
    wl_display *display = nullptr;
    wl_registry *registry = nullptr;
    wl_seat *seat = nullptr;
    wl_keyboard *keyboard = nullptr;
    QByteArray keymap;
    // Empty until the compositor names a group for the present map.
    std::optional<uint32_t> group;

    // Also cleans up after a connection that got only part of the way. The display goes last,
    // since the other objects belong to its connection.
    ~WaylandKeyboard()
    {
        if (keyboard)
            wl_keyboard_destroy(keyboard);
        if (seat)
            wl_seat_destroy(seat);
        if (registry)
            wl_registry_destroy(registry);
        if (display)
            wl_display_disconnect(display);
    }

    // The descriptor belongs to the receiver and is closed whatever the format. `strnlen` ends the
    // text at its terminator, if there is one: five bytes holding "abcd" and a zero give four
    // characters. A map of another format, or one that cannot be mapped, leaves the earlier text
    // in place.
    static void keymapSent(void *data, wl_keyboard *, uint32_t format, int32_t fd, uint32_t size)
    {
        auto *self = static_cast<WaylandKeyboard *>(data);
        if (format == WL_KEYBOARD_KEYMAP_FORMAT_XKB_V1 && size > 0) {
            void *mapped = mmap(nullptr, size, PROT_READ, MAP_PRIVATE, fd, 0);
            if (mapped != MAP_FAILED) {
                const auto *text = static_cast<const char *>(mapped);
                self->keymap = QByteArray(text, static_cast<qsizetype>(strnlen(text, size)));
                munmap(mapped, size);
                // A new map starts at its first group until told otherwise.
                self->group.reset();
            }
        }
        close(fd);
    }
    static void modifiersSent(void *data, wl_keyboard *, uint32_t, uint32_t, uint32_t, uint32_t,
                              uint32_t group)
    {
        static_cast<WaylandKeyboard *>(data)->group = group;
    }
    // Handlers with nothing to do must still exist: libwayland aborts the program when an event
    // meets a null entry in its listener.
    static void entered(void *, wl_keyboard *, uint32_t, wl_surface *, wl_array *) {}
    static void left(void *, wl_keyboard *, uint32_t, wl_surface *) {}
    static void keySent(void *, wl_keyboard *, uint32_t, uint32_t, uint32_t, uint32_t) {}
    static void repeatSent(void *, wl_keyboard *, int32_t, int32_t) {}
    static constexpr wl_keyboard_listener keyboardListener = {
        keymapSent, entered, left, keySent, modifiersSent, repeatSent};

    // May come again whenever the seat changes, so a keyboard already held is not asked for twice.
    // When the keyboard goes, its map and group go too, and `waylandLayout` finds nothing until
    // another map comes.
    static void capabilitiesSent(void *data, wl_seat *seat, uint32_t capabilities)
    {
        auto *self = static_cast<WaylandKeyboard *>(data);
        if ((capabilities & WL_SEAT_CAPABILITY_KEYBOARD) && !self->keyboard) {
            self->keyboard = wl_seat_get_keyboard(seat);
            wl_keyboard_add_listener(self->keyboard, &keyboardListener, self);
        } else if (!(capabilities & WL_SEAT_CAPABILITY_KEYBOARD) && self->keyboard) {
            wl_keyboard_destroy(self->keyboard);
            self->keyboard = nullptr;
            self->keymap.clear();
            self->group.reset();
        }
    }
    static void seatNamed(void *, wl_seat *, const char *) {}
    static constexpr wl_seat_listener seatListener = {capabilitiesSent, seatNamed};

    static void globalAdded(void *data, wl_registry *registry, uint32_t name, const char *interface,
                            uint32_t version)
    {
        auto *self = static_cast<WaylandKeyboard *>(data);
        // Only the first seat announced is followed.
        if (self->seat || std::strcmp(interface, wl_seat_interface.name) != 0)
            return;
        // The listeners cover the events up to version 4, so no higher one is bound: a compositor
        // offering 7 is bound at 4, one offering 2 at 2.
        self->seat = static_cast<wl_seat *>(
            wl_registry_bind(registry, name, &wl_seat_interface, std::min(version, 4u)));
        wl_seat_add_listener(self->seat, &seatListener, self);
    }
    static void globalRemoved(void *, wl_registry *, uint32_t) {}
    static constexpr wl_registry_listener registryListener = {globalAdded, globalRemoved};

    // The seat, its keyboard and its map each come a round trip after the one before.
    bool connect()
    {
        registry = wl_display_get_registry(display);
        wl_registry_add_listener(registry, &registryListener, this);
        // Trip one binds the seat, trip two learns its capabilities and asks for the keyboard,
        // trip three brings the map. True means only that the connection held: without a seat or
        // keyboard the map stays empty.
        for (int trip = 0; trip < 3; ++trip)
            if (wl_display_roundtrip(display) < 0)
                return false;
        return true;
    }

    // Takes what the compositor has sent since, a new map among it, without waiting for more.
    bool takeSentEvents()
    {
        // A display error is final, so every later call ends here too.
        if (wl_display_get_error(display) != 0)
            return false;
        // Reading may be announced only while the queue is empty, so events already queued are
        // dispatched first. Once announced, it must end in either `wl_display_read_events` or
        // `wl_display_cancel_read`; otherwise other readers of the display would wait for this
        // one.
        while (wl_display_prepare_read(display) != 0)
            if (wl_display_dispatch_pending(display) < 0)
                return false;
        wl_display_flush(display);
        // A timeout of zero makes `poll` look without waiting.
        pollfd arrived{wl_display_get_fd(display), POLLIN, 0};
        if (poll(&arrived, 1, 0) > 0) {
            if (wl_display_read_events(display) < 0)
                return false;
        } else {
            wl_display_cancel_read(display);
        }
        // Reading only queues the events; this runs the handlers that store the new map or group.
        return wl_display_dispatch_pending(display) >= 0;
    }
};

} // namespace

struct KeyboardMapReader::Private {
    // No include paths and no defaults from the environment: what is compiled here comes from the
    // server, the compositor or the caller, not from the local layout files.
    Context context{xkb_context_new(static_cast<xkb_context_flags>(
        XKB_CONTEXT_NO_DEFAULT_INCLUDES | XKB_CONTEXT_NO_ENVIRONMENT_NAMES))};
    // The system's list of layouts, read only once a map's layout is to be named.
    Registry registry;
    // Set before the list is read, so a list that cannot be read is not tried again with each
    // question.
    bool registryRead = false;

    xcb_connection_t *x11 = nullptr;
    std::unique_ptr<WaylandKeyboard> wayland;
    // The last map the compositor sent, compiled.
    QByteArray compiledText;
    // Null while `compiledText` is set means that this text did not compile.
    Keymap compiled;

    std::optional<Layout> layoutOf(xkb_keymap *keymap, xkb_layout_index_t group);
    Layout named(const QString &description);
    std::optional<Layout> x11Layout();
    std::optional<Layout> waylandLayout();
};

// Always keeps the description, and adds name and variant only when the list settles them.
KeyboardMapReader::Layout KeyboardMapReader::Private::named(const QString &description)
{
    Layout layout;
    layout.description = description;
    if (description.isEmpty())
        return layout;
    if (!registryRead) {
        registryRead = true;
        registry.reset(rxkb_context_new(RXKB_CONTEXT_NO_FLAGS));
        if (registry && !rxkb_context_parse_default_ruleset(registry.get()))
            registry.reset();
    }
    if (!registry)
        return layout;
    // The map names a layout as the list describes it; a description that two layouts share
    // names neither.
    bool found = false;
    // Goes on after a match, since a later entry may contradict it. Entries that agree in name and
    // variant count as one; the first that differs clears both and ends the search.
    for (rxkb_layout *each = rxkb_layout_first(registry.get()); each;
         each = rxkb_layout_next(each)) {
        if (description != textOf(rxkb_layout_get_description(each)))
            continue;
        const QString name = textOf(rxkb_layout_get_name(each));
        const QString variant = textOf(rxkb_layout_get_variant(each));
        if (found && (name != layout.name || variant != layout.variant)) {
            layout.name.clear();
            layout.variant.clear();
            return layout;
        }
        layout.name = name;
        layout.variant = variant;
        found = true;
    }
    return layout;
}

std::optional<KeyboardMapReader::Layout>
KeyboardMapReader::Private::layoutOf(xkb_keymap *keymap, xkb_layout_index_t group)
{
    // Accepts a null map, so callers may pass on a failed compilation. Groups count from zero: in
    // a map of two layouts, group 2 is already out of range.
    if (!keymap || group >= xkb_keymap_num_layouts(keymap))
        return std::nullopt;
    Layout layout = named(textOf(xkb_keymap_layout_get_name(keymap, group)));
    layout.group = static_cast<int>(group);
    return layout;
}

std::optional<KeyboardMapReader::Layout> KeyboardMapReader::Private::x11Layout()
{
    // The map and its state are asked for each time: the user may have loaded another map or
    // switched groups since.
    const int32_t device = xkb_x11_get_core_keyboard_device_id(x11);
    if (device < 0)
        return std::nullopt;
    const Keymap keymap(
        xkb_x11_keymap_new_from_device(context.get(), x11, device, XKB_KEYMAP_COMPILE_NO_FLAGS));
    if (!keymap)
        return std::nullopt;
    const State state(xkb_x11_state_new_from_device(keymap.get(), x11, device));
    if (!state)
        return std::nullopt;
    // The effective group combines the base, latched and locked ones, so a layout held only for a
    // moment counts as well.
    return layoutOf(keymap.get(),
                    xkb_state_serialize_layout(state.get(), XKB_STATE_LAYOUT_EFFECTIVE));
}

// Takes in waiting events first, so the answer follows the latest map and group received.
std::optional<KeyboardMapReader::Layout> KeyboardMapReader::Private::waylandLayout()
{
    if (!wayland->takeSentEvents() || wayland->keymap.isEmpty())
        return std::nullopt;
    // Compiles only when the text differs from the last one. A text that failed is remembered too,
    // and is not compiled again until another arrives.
    if (wayland->keymap != compiledText) {
        compiledText = wayland->keymap;
        compiled.reset(xkb_keymap_new_from_string(context.get(), compiledText.constData(),
                                                  XKB_KEYMAP_FORMAT_TEXT_V1,
                                                  XKB_KEYMAP_COMPILE_NO_FLAGS));
    }
    if (!compiled)
        return std::nullopt;
    if (wayland->group)
        return layoutOf(compiled.get(), *wayland->group);
    if (xkb_keymap_num_layouts(compiled.get()) == 1)
        return layoutOf(compiled.get(), 0);
    // A map of several layouts, and which is in use is not told: a map, but no layout known.
    Layout untold;
    // Group -1 tells this case from an empty result, which means that no usable map was had.
    untold.group = -1;
    return untold;
}

KeyboardMapReader::KeyboardMapReader()
    : d(std::make_unique<Private>())
{}

KeyboardMapReader::~KeyboardMapReader() = default;

// The connection stays the caller's and must outlive the reader's use of it. The XKB extension has
// to be set up before the other `xkb_x11` calls; where that fails, `x11` stays null and
// `activeLayout` gives nothing, while `layoutOfKeymap` still works.
std::unique_ptr<KeyboardMapReader> KeyboardMapReader::forX11(xcb_connection_t *connection)
{
    auto reader = std::make_unique<KeyboardMapReader>();
    if (connection && !xcb_connection_has_error(connection) &&
        xkb_x11_setup_xkb_extension(
            connection, XKB_X11_MIN_MAJOR_XKB_VERSION, XKB_X11_MIN_MINOR_XKB_VERSION,
            XKB_X11_SETUP_XKB_EXTENSION_NO_FLAGS, nullptr, nullptr, nullptr, nullptr))
        reader->d->x11 = connection;
    return reader;
}

// Null stands for the display that the environment names. The keyboard is kept by pointer because
// the listeners hold its address. If `connect` fails, its destructor closes the connection.
std::unique_ptr<KeyboardMapReader> KeyboardMapReader::forWayland()
{
    auto reader = std::make_unique<KeyboardMapReader>();
    if (wl_display *display = wl_display_connect(nullptr)) {
        auto keyboard = std::make_unique<WaylandKeyboard>();
        keyboard->display = display;
        if (keyboard->connect())
            reader->d->wayland = std::move(keyboard);
    }
    return reader;
}

// The display takes over the descriptor, and libwayland closes it even when connecting fails, so
// the caller must not close it.
std::unique_ptr<KeyboardMapReader> KeyboardMapReader::forWaylandSocket(int fd)
{
    auto reader = std::make_unique<KeyboardMapReader>();
    if (wl_display *display = wl_display_connect_to_fd(fd)) {
        auto keyboard = std::make_unique<WaylandKeyboard>();
        keyboard->display = display;
        if (keyboard->connect())
            reader->d->wayland = std::move(keyboard);
    }
    return reader;
}

// Each factory sets one source at most; a reader made without any gives nothing.
std::optional<KeyboardMapReader::Layout> KeyboardMapReader::activeLayout()
{
    if (!d->context)
        return std::nullopt;
    if (d->x11)
        return d->x11Layout();
    if (d->wayland)
        return d->waylandLayout();
    return std::nullopt;
}

// Needs no connection and leaves the compiled Wayland map alone. The negative check comes before
// the cast to an unsigned index, and a text that does not compile ends as no layout in `layoutOf`.
std::optional<KeyboardMapReader::Layout> KeyboardMapReader::layoutOfKeymap(const QByteArray &keymap,
                                                                           int group)
{
    if (!d->context || keymap.isEmpty() || group < 0)
        return std::nullopt;
    const Keymap compiled(xkb_keymap_new_from_string(d->context.get(), keymap.constData(),
                                                     XKB_KEYMAP_FORMAT_TEXT_V1,
                                                     XKB_KEYMAP_COMPILE_NO_FLAGS));
    return d->layoutOf(compiled.get(), static_cast<xkb_layout_index_t>(group));
}

} // namespace tarnwick::platform
