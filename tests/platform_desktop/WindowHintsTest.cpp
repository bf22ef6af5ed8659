#include "platform/WindowHints.h"

#include <QGuiApplication>
#include <QWindow>

#include <xcb/xcb.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

using corvat::WindowHints;

namespace {

// Reads the window's state back from the X server over a connection of the test's own, as the
// window manager would.
class StateReader {
public:
    StateReader() : connection_(xcb_connect(nullptr, nullptr)) {}
    ~StateReader() { xcb_disconnect(connection_); }
    bool ok() const { return !xcb_connection_has_error(connection_); }

    xcb_atom_t atom(const char* name) const {
        xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(
            connection_, xcb_intern_atom(connection_, 0, uint16_t(std::strlen(name)), name), nullptr);
        const xcb_atom_t result = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
        std::free(reply);
        return result;
    }

    void setState(WId window, const std::vector<xcb_atom_t>& atoms) const {
        xcb_change_property(connection_, XCB_PROP_MODE_REPLACE, xcb_window_t(window), atom("_NET_WM_STATE"),
                            XCB_ATOM_ATOM, 32, uint32_t(atoms.size()), atoms.data());
        xcb_flush(connection_);
    }

    std::vector<xcb_atom_t> state(WId window) const {
        std::vector<xcb_atom_t> atoms;
        xcb_get_property_reply_t* reply = xcb_get_property_reply(
            connection_,
            xcb_get_property(connection_, 0, xcb_window_t(window), atom("_NET_WM_STATE"), XCB_ATOM_ATOM, 0, 1024),
            nullptr);
        if (reply && reply->format == 32) {
            const auto* data = static_cast<const xcb_atom_t*>(xcb_get_property_value(reply));
            atoms.assign(data, data + xcb_get_property_value_length(reply) / 4);
        }
        std::free(reply);
        return atoms;
    }

private:
    xcb_connection_t* connection_;
};

// Waits until the X server has done what the program asked on Qt's connection: requests of two
// connections are not ordered with each other, a round trip on Qt's orders them.
void settle() {
    auto* x11 = qApp->nativeInterface<QNativeInterface::QX11Application>();
    std::free(xcb_get_input_focus_reply(x11->connection(), xcb_get_input_focus(x11->connection()), nullptr));
}

bool contains(const std::vector<xcb_atom_t>& atoms, xcb_atom_t atom) {
    return std::find(atoms.begin(), atoms.end(), atom) != atoms.end();
}

}  // namespace

// A window not yet shown gets both skip hints in its state, keeps the states it had, and loses
// the hints again when they are cleared.
TEST(WindowHints, SkipHintsOnAWindowNotYetMapped) {
    if (QGuiApplication::platformName() != QLatin1String("xcb")) GTEST_SKIP() << "no X11 display";
    StateReader reader;
    ASSERT_TRUE(reader.ok());
    const xcb_atom_t taskbar = reader.atom("_NET_WM_STATE_SKIP_TASKBAR");
    const xcb_atom_t pager = reader.atom("_NET_WM_STATE_SKIP_PAGER");

    QWindow window;
    window.create();
    ASSERT_NE(window.winId(), WId(0));
    settle();
    const std::vector<xcb_atom_t> before{reader.atom("_NET_WM_STATE_ABOVE")};
    reader.setState(window.winId(), before);
    ASSERT_EQ(reader.state(window.winId()), before);

    WindowHints::setSkipTaskbarAndPager(window.winId(), false, true);
    settle();
    std::vector<xcb_atom_t> hidden = reader.state(window.winId());
    EXPECT_TRUE(contains(hidden, taskbar));
    EXPECT_TRUE(contains(hidden, pager));
    for (const xcb_atom_t atom : before) EXPECT_TRUE(contains(hidden, atom));

    // Setting them twice does not list them twice.
    WindowHints::setSkipTaskbarAndPager(window.winId(), false, true);
    settle();
    EXPECT_EQ(reader.state(window.winId()).size(), hidden.size());

    WindowHints::setSkipTaskbarAndPager(window.winId(), false, false);
    settle();
    const std::vector<xcb_atom_t> shown = reader.state(window.winId());
    EXPECT_FALSE(contains(shown, taskbar));
    EXPECT_FALSE(contains(shown, pager));
    EXPECT_EQ(shown, before);
}
