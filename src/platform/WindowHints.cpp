/*
 * Takes a window off the taskbar and pager, or puts it back, by speaking to the X server over the
 * connection Qt already holds. The entry point looks up the atoms it needs and gives up quietly if
 * the connection, the window id or an atom is missing. It then takes one of two roads: an unmapped
 * window has its state property rewritten in place, a mapped one has a request sent to its root
 * window. Both roads only queue requests, so the flush at the end belongs to each of them.
 */
#include "platform/WindowHints.h"

#include <QGuiApplication>

#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>
#include <vector>

namespace corvat {

namespace {

xcb_connection_t* x11Connection() {
    auto* application = qobject_cast<QGuiApplication*>(QCoreApplication::instance());
    if (!application) return nullptr;
    auto* x11 = application->nativeInterface<QNativeInterface::QX11Application>();
    return x11 ? x11->connection() : nullptr;
}

// The 0 lets the server create a name it does not know yet, so XCB_ATOM_NONE here means that the
// request itself failed. The reply is allocated by xcb and has to be freed here.
xcb_atom_t atom(xcb_connection_t* connection, const char* name) {
    xcb_intern_atom_reply_t* reply =
        xcb_intern_atom_reply(connection, xcb_intern_atom(connection, 0, uint16_t(strlen(name)), name), nullptr);
    if (!reply) return XCB_ATOM_NONE;
    const xcb_atom_t result = reply->atom;
    std::free(reply);
    return result;
}

xcb_window_t rootOf(xcb_connection_t* connection, xcb_window_t window) {
    xcb_get_geometry_reply_t* reply = xcb_get_geometry_reply(connection, xcb_get_geometry(connection, window), nullptr);
    if (!reply) return XCB_WINDOW_NONE;
    const xcb_window_t root = reply->root;
    std::free(reply);
    return root;
}

// Before the window is mapped the window manager reads the property itself.
void setStateProperty(xcb_connection_t* connection, xcb_window_t window, xcb_atom_t state,
                      const std::vector<xcb_atom_t>& hints, bool skip) {
    // The property is replaced as a whole below, so the states already in it are read first;
    // without that, other hints on the window would be lost.
    std::vector<xcb_atom_t> atoms;
    xcb_get_property_reply_t* reply = xcb_get_property_reply(
        connection, xcb_get_property(connection, 0, window, state, XCB_ATOM_ATOM, 0, 1024), nullptr);
    if (reply) {
        if (reply->format == 32 && reply->type == XCB_ATOM_ATOM) {
            const auto* data = static_cast<const xcb_atom_t*>(xcb_get_property_value(reply));
            // The length is in bytes and an atom takes four: 12 bytes give 3 atoms.
            atoms.assign(data, data + xcb_get_property_value_length(reply) / 4);
        }
        std::free(reply);
    }
    // Removing the hints before adding them keeps a repeated call from listing them twice, and is
    // the whole work when skip is false.
    for (const xcb_atom_t hint : hints) std::erase(atoms, hint);
    if (skip) atoms.insert(atoms.end(), hints.begin(), hints.end());
    xcb_change_property(connection, XCB_PROP_MODE_REPLACE, window, state, XCB_ATOM_ATOM, 32, uint32_t(atoms.size()),
                        atoms.data());
}

// A mapped window asks the window manager (EWMH _NET_WM_STATE client message).
void sendStateMessage(xcb_connection_t* connection, xcb_window_t window, xcb_atom_t state,
                      const std::vector<xcb_atom_t>& hints, bool skip) {
    xcb_client_message_event_t message{};
    message.response_type = XCB_CLIENT_MESSAGE;
    message.format = 32;
    message.window = window;
    message.type = state;
    message.data.data32[0] = skip ? 1 : 0;  // _NET_WM_STATE_ADD / _REMOVE
    // One message carries two states, so hints must hold at least two atoms.
    message.data.data32[1] = hints[0];
    message.data.data32[2] = hints[1];
    message.data.data32[3] = 1;  // from a normal program
    const xcb_window_t root = rootOf(connection, window);
    if (root == XCB_WINDOW_NONE) return;
    // The window manager listens on the root window with these masks, so the event goes there and
    // not to the window itself.
    xcb_send_event(connection, 0, root, XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                   reinterpret_cast<const char*>(&message));
}

}  // namespace

void WindowHints::setSkipTaskbarAndPager(WId window, bool mapped, bool skip) {
    xcb_connection_t* connection = x11Connection();
    if (!connection || !window) return;
    const auto id = xcb_window_t(window);
    const xcb_atom_t state = atom(connection, "_NET_WM_STATE");
    const std::vector<xcb_atom_t> hints{atom(connection, "_NET_WM_STATE_SKIP_TASKBAR"),
                                        atom(connection, "_NET_WM_STATE_SKIP_PAGER")};
    if (state == XCB_ATOM_NONE || hints[0] == XCB_ATOM_NONE || hints[1] == XCB_ATOM_NONE) return;
    if (mapped) sendStateMessage(connection, id, state, hints, skip);
    else setStateProperty(connection, id, state, hints, skip);
    xcb_flush(connection);
}

}  // namespace corvat
