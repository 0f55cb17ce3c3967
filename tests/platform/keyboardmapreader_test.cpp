/*
 * Checks how the reader names a keyboard layout, first from keymap text handed to it directly,
 * then from a live Wayland connection. For the live case Compositor plays the server on its own
 * thread, joined to the reader by a socket pair. The test thread does not touch the Wayland
 * objects while that thread runs: it changes the keymap under a mutex, writes a byte to a pipe,
 * and waits until the compositor's event loop has sent the map. The first keymap has to be set
 * before the compositor is started, later ones are sent after.
 */
#include <support/platform/keymaps.h>

#include <platform/keyboardmapreader.h>

#include <QByteArray>

#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>
#include <optional>
#include <ostream>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/socket.h>
#include <unistd.h>
#include <wayland-server.h>

using namespace Qt::StringLiterals;

namespace tarnwick::platform {

// GoogleTest finds this by argument-dependent lookup, so it must stand in the namespace that
// encloses KeyboardMapReader; inside the unnamed namespace below it would not be found and
// failures would print raw bytes.
void PrintTo(const KeyboardMapReader::Layout &layout, std::ostream *out)
{
    *out << '"' << layout.name.toStdString() << "\" \"" << layout.variant.toStdString() << "\" \""
         << layout.description.toStdString() << "\" group " << layout.group;
}

namespace {

using Layout = KeyboardMapReader::Layout;

TEST(KeyboardMapReader, NamesTheLayoutOfAKeymapsGroupAsXKBDoes)
{
    // The two comma lists run in parallel: "us,ch" with ",fr" is us without a variant as group 0
    // and ch(fr) as group 1. Groups count from zero, so 2 lies past the end there, and it and -1
    // name no layout.
    const struct {
        const char *layouts;
        const char *variants;
        int group;
        std::optional<Layout> expected;
    } cases[] = {
        {"us", "", 0, Layout{u"us"_s, {}, u"English (US)"_s}},
        {"ch", "", 0, Layout{u"ch"_s, {}, u"German (Switzerland)"_s}},
        {"ch", "fr", 0, Layout{u"ch"_s, u"fr"_s, u"French (Switzerland)"_s}},
        {"ch", "de_nodeadkeys", 0,
         Layout{u"ch"_s, u"de_nodeadkeys"_s, u"German (Switzerland, no dead keys)"_s}},
        // Each group of a map of several layouts by its own name.
        {"us,ch", ",fr", 0, Layout{u"us"_s, {}, u"English (US)"_s}},
        {"us,ch", ",fr", 1, Layout{u"ch"_s, u"fr"_s, u"French (Switzerland)"_s, 1}},
        {"us,ch", ",fr", 2, std::nullopt},
        {"us", "", -1, std::nullopt},
    };
    // One reader serves all cases, so an answer must not depend on the keymap read before it.
    KeyboardMapReader reader;
    for (const auto &each : cases) {
        SCOPED_TRACE(std::string(each.layouts) + "(" + each.variants + ") group " +
                     std::to_string(each.group));
        const QByteArray keymap = test::keymapText(each.layouts, each.variants);
        // Without this, a keymap that could not be made would look like a wrong answer from the
        // reader.
        ASSERT_FALSE(keymap.isEmpty());
        EXPECT_EQ(reader.layoutOfKeymap(keymap, each.group), each.expected);
    }
}

TEST(KeyboardMapReader, AMapsOwnNameForALayoutNoListKnowsNamesNoLayout)
{
    // The quoted name is swapped in the text of a real map, so the map stays readable and its
    // description is all that can be told. Text that is no keymap, or none at all, gives no layout
    // instead of an empty one.
    KeyboardMapReader reader;
    QByteArray keymap = test::keymapText("us");
    keymap.replace("\"English (US)\"", "\"Home made\"");
    EXPECT_EQ(reader.layoutOfKeymap(keymap, 0), (Layout{{}, {}, u"Home made"_s}));
    EXPECT_EQ(reader.layoutOfKeymap("xkb_keymap { nonsense", 0), std::nullopt);
    EXPECT_EQ(reader.layoutOfKeymap({}, 0), std::nullopt);
}

TEST(KeyboardMapReader, WithoutADisplayReadsNoMap)
{
    EXPECT_EQ(KeyboardMapReader().activeLayout(), std::nullopt);
    // The result is dereferenced at once: even without a display there has to be a reader, one
    // that answers with nothing.
    EXPECT_EQ(KeyboardMapReader::forX11(nullptr)->activeLayout(), std::nullopt);
}

// A Wayland compositor of one seat with a keyboard, on a thread of its own, that sends the
// keymap it is given, and the group in use only when told to (a real one tells it only to the
// client that has the focus).
class Compositor {
public:
    Compositor()
    {
        int ends[2];
        EXPECT_EQ(socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends), 0);
        // The client takes over ends[0] and closes it when it is destroyed. The other end is kept
        // for start() to hand out; this class does not close it.
        m_client = wl_client_create(m_display, ends[0]);
        m_clientEnd = ends[1];
        wl_global_create(m_display, &wl_seat_interface, 4, this, &Compositor::bindSeat);
        // The Wayland server library is not made for calls from several threads, so other threads
        // just write to the pipe and sendChanges does the work on the loop's own thread.
        m_changed = wl_event_loop_add_fd(wl_display_get_event_loop(m_display), m_wake[0],
                                         WL_EVENT_READABLE, &Compositor::sendChanges, this);
    }
    ~Compositor()
    {
        // The thread exists only after start(). The lock must be given up before join(), since
        // sendChanges needs it to see m_stopping, and the display must outlive the loop that runs
        // on it.
        if (m_thread.joinable()) {
            {
                std::lock_guard lock(m_mutex);
                m_stopping = true;
            }
            wake();
            m_thread.join();
        }
        // Destroying the display does not destroy its clients. This calls keyboardGone for
        // keyboards still alive, while m_keyboards still exists.
        wl_display_destroy_clients(m_display);
        wl_display_destroy(m_display);
        close(m_wake[0]);
        close(m_wake[1]);
    }

    // Takes no lock, so call it before start(); starting the thread makes both values visible to
    // it.
    void setKeymap(const QByteArray &keymap, std::optional<uint32_t> group)
    {
        m_keymap = keymap;
        m_group = group;
    }
    /// The socket of the client's end; the compositor runs from now on.
    int start()
    {
        // Runs until sendChanges terminates the display. Call start() once: assigning over a
        // running thread ends the program.
        m_thread = std::thread([this] { wl_display_run(m_display); });
        return m_clientEnd;
    }
    /// Sends \a keymap to the keyboards made, and returns once it is on its way.
    void sendKeymap(const QByteArray &keymap, std::optional<uint32_t> group)
    {
        std::unique_lock lock(m_mutex);
        m_keymap = keymap;
        m_group = group;
        // Cleared under the lock, so an earlier send cannot satisfy the wait. sendChanges blocks
        // on the same lock until wait() releases it, so its notice cannot be missed.
        m_sent = false;
        wake();
        m_done.wait(lock, [this] { return m_sent; });
    }

private:
    void wake()
    {
        const char byte = 1;
        EXPECT_EQ(write(m_wake[1], &byte, 1), 1);
    }
    static void bindSeat(wl_client *client, void *data, uint32_t version, uint32_t id)
    {
        wl_resource *seat =
            wl_resource_create(client, &wl_seat_interface, static_cast<int>(version), id);
        wl_resource_set_implementation(seat, &seatImplementation, data, nullptr);
        // Told at once, because a client asks for a keyboard after hearing that the seat has one.
        wl_seat_send_capabilities(seat, WL_SEAT_CAPABILITY_KEYBOARD);
    }
    static void keyboardAsked(wl_client *client, wl_resource *seat, uint32_t id)
    {
        auto *self = static_cast<Compositor *>(wl_resource_get_user_data(seat));
        wl_resource *keyboard =
            wl_resource_create(client, &wl_keyboard_interface, wl_resource_get_version(seat), id);
        wl_resource_set_implementation(keyboard, &keyboardImplementation, self,
                                       &Compositor::keyboardGone);
        self->m_keyboards.push_back(keyboard);
        self->send(keyboard);
    }
    static void keyboardGone(wl_resource *keyboard)
    {
        auto *self = static_cast<Compositor *>(wl_resource_get_user_data(keyboard));
        // Later changes must not be sent to a destroyed resource.
        std::erase(self->m_keyboards, keyboard);
    }
    static void released(wl_client *, wl_resource *resource) { wl_resource_destroy(resource); }
    static void notOffered(wl_client *, wl_resource *, uint32_t) {}
    static constexpr struct wl_seat_interface seatImplementation = {notOffered, keyboardAsked,
                                                                    notOffered, released};
    static constexpr struct wl_keyboard_interface keyboardImplementation = {released};

    void send(wl_resource *keyboard)
    {
        const int fd = memfd_create("keymap", MFD_CLOEXEC);
        // One more than the text, to include the null byte that ends a QByteArray's data; clients
        // read the map as a C string.
        const auto size = static_cast<size_t>(m_keymap.size() + 1);
        EXPECT_EQ(write(fd, m_keymap.constData(), size), static_cast<ssize_t>(size));
        wl_keyboard_send_keymap(keyboard, WL_KEYBOARD_KEYMAP_FORMAT_XKB_V1, fd,
                                static_cast<uint32_t>(size));
        // The library duplicates the descriptor when it queues the event, so this copy can go.
        close(fd);
        if (m_group)
            wl_keyboard_send_modifiers(keyboard, 1, 0, 0, 0, *m_group);
    }
    static int sendChanges(int fd, uint32_t, void *data)
    {
        auto *self = static_cast<Compositor *>(data);
        char byte;
        EXPECT_EQ(read(fd, &byte, 1), 1);
        std::lock_guard lock(self->m_mutex);
        if (self->m_stopping) {
            wl_display_terminate(self->m_display);
            return 0;
        }
        for (wl_resource *keyboard : self->m_keyboards)
            self->send(keyboard);
        // Queued events must be in the socket before m_sent is set, or the test could ask for the
        // layout before the map has arrived.
        wl_client_flush(self->m_client);
        self->m_sent = true;
        self->m_done.notify_all();
        return 0;
    }

    wl_display *m_display = wl_display_create();
    wl_client *m_client = nullptr;
    int m_clientEnd = -1;
    int m_wake[2] = {-1, -1};
    // Here for its initializer, which fills m_wake. It must stay below m_wake: members are
    // initialized in order of declaration, and the -1 values would otherwise overwrite the pipe's
    // ends.
    bool m_pipe = pipe2(m_wake, O_CLOEXEC) == 0;
    wl_event_source *m_changed = nullptr;
    std::vector<wl_resource *> m_keyboards;
    QByteArray m_keymap;
    // Empty means that no modifiers event follows the keymap, so the client is not told a group.
    std::optional<uint32_t> m_group;
    std::thread m_thread;
    std::mutex m_mutex;
    std::condition_variable m_done;
    bool m_sent = false;
    bool m_stopping = false;
};

TEST(KeyboardMapReader, ReadsTheMapAWaylandCompositorSends)
{
    const Layout us{u"us"_s, {}, u"English (US)"_s};
    const Layout swissFrench{u"ch"_s, u"fr"_s, u"French (Switzerland)"_s};
    Compositor compositor;
    compositor.setKeymap(test::keymapText("us"), std::nullopt);
    const auto reader = KeyboardMapReader::forWaylandSocket(compositor.start());
    // A map of one layout needs no group.
    EXPECT_EQ(reader->activeLayout(), us);
    // A new map is read when the layout is next asked for.
    compositor.sendKeymap(test::keymapText("ch", "fr"), std::nullopt);
    EXPECT_EQ(reader->activeLayout(), swissFrench);
    // Of several layouts, the one the compositor says is in use; where it does not say, none.
    compositor.sendKeymap(test::keymapText("us,ch", ",fr"), 1);
    EXPECT_EQ(reader->activeLayout(), (Layout{u"ch"_s, u"fr"_s, u"French (Switzerland)"_s, 1}));
    compositor.sendKeymap(test::keymapText("us,ch", ",fr"), std::nullopt);
    // A layout without names and with group -1, not an empty optional: there is a map, but its
    // group is unknown. The group 1 sent with the map before must not carry over to this one.
    EXPECT_EQ(reader->activeLayout(), (Layout{{}, {}, {}, -1}));
}

} // namespace
} // namespace tarnwick::platform
