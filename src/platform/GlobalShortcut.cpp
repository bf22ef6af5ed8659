/*
 * Grabs key combinations on the X root window and runs a handler when one is pressed. A
 * registration holds the handler, the combination last read from the defaults and the keycodes
 * grabbed for it; grab and ungrab keep these in step when a shortcut is registered, its stored
 * text changes or grabs are suspended. Events reach processEvents through a socket notifier or a
 * queued call, and keyPressed finds the registration that matches. Without a connection,
 * registering does nothing.
 */
#include "platform/GlobalShortcut.h"

#include "platform/UserDefaults.h"

#include <QSocketNotifier>

#include <xcb/xcb.h>
#include <xcb/xcb_keysyms.h>

#define XK_MISCELLANY
#include <X11/keysym.h>

#include <algorithm>
#include <cstdlib>

namespace corvat {

namespace {

// The modifiers a grab is made for; the lock modifiers among them are ignored when matching.
constexpr std::uint16_t kModifierBits = XCB_MOD_MASK_SHIFT | XCB_MOD_MASK_CONTROL | XCB_MOD_MASK_1 | XCB_MOD_MASK_2 |
                                        XCB_MOD_MASK_3 | XCB_MOD_MASK_4 | XCB_MOD_MASK_5;

std::optional<KeyCombination> storedCombination(const QString& defaultsKey) {
    const auto text = UserDefaults::standard().stringForKey(defaultsKey);
    if (!text) return std::nullopt;
    return keyCombinationForText(*text);
}

}  // namespace

// Created on first use and never deleted, so its destructor does not run at program exit. The
// empty name selects the display from the environment.
GlobalShortcut& GlobalShortcut::instance() {
    static GlobalShortcut* shortcuts = new GlobalShortcut(QString());
    return *shortcuts;
}

bool GlobalShortcut::isSupported() { return instance().isConnected(); }

GlobalShortcut::GlobalShortcut(const QString& displayName, QObject* parent) : QObject(parent) {
    const QByteArray name = displayName.toLocal8Bit();
    int screenNumber = 0;
    xcb_connection_t* connection = xcb_connect(displayName.isEmpty() ? nullptr : name.constData(), &screenNumber);
    // xcb_connect returns a connection object even on failure, and that too has to be released.
    // connection_ stays null on both early returns, which is what the other methods test.
    if (xcb_connection_has_error(connection)) {
        xcb_disconnect(connection);
        return;
    }
    bool found = false;
    // screenNumber counts down to the screen that xcb_connect chose: if it is 1, the first screen
    // is passed over and the second, reached at 0, supplies the root window.
    for (auto it = xcb_setup_roots_iterator(xcb_get_setup(connection)); it.rem; xcb_screen_next(&it), --screenNumber) {
        if (screenNumber == 0) {
            root_ = it.data->root;
            found = true;
            break;
        }
    }
    if (!found) {
        xcb_disconnect(connection);
        return;
    }

    connection_ = connection;
    keySymbols_ = xcb_key_symbols_alloc(connection_);
    updateNumLockMask();
    notifier_ = new QSocketNotifier(xcb_get_file_descriptor(connection_), QSocketNotifier::Read, this);
    connect(notifier_, &QSocketNotifier::activated, this, &GlobalShortcut::processEvents);
    connect(&UserDefaults::standard(), &UserDefaults::valueChanged, this, &GlobalShortcut::defaultsValueChanged);
}

// The grabs go while the connection still exists, and the notifier goes before the disconnect
// closes the descriptor it watches. Calls to processEvents that ungrab queued are dropped with the
// object.
GlobalShortcut::~GlobalShortcut() {
    if (!connection_) return;
    for (auto it = registrations_.begin(); it != registrations_.end(); ++it) ungrab(it.key(), it.value());
    xcb_flush(connection_);
    delete notifier_;
    xcb_key_symbols_free(keySymbols_);
    xcb_disconnect(connection_);
}

void GlobalShortcut::registerShortcut(const QString& defaultsKey, std::function<void()> handler) {
    if (!connection_) return;
    Registration& registration = registrations_[defaultsKey];
    // The old grab must go while the registration still holds its old combination, since grab
    // overwrites that. For a new key there are no keycodes and this does nothing.
    ungrab(defaultsKey, registration);
    registration.handler = std::move(handler);
    grab(defaultsKey, registration);
}

void GlobalShortcut::unregisterShortcut(const QString& defaultsKey) {
    const auto it = registrations_.find(defaultsKey);
    if (it == registrations_.end()) return;
    ungrab(defaultsKey, it.value());
    registrations_.erase(it);
}

bool GlobalShortcut::isRegistered(const QString& defaultsKey) const {
    const auto it = registrations_.constFind(defaultsKey);
    return it != registrations_.constEnd() && !it->keycodes.empty();
}

void GlobalShortcut::suspendGrabs() {
    // Only the first suspend releases the grabs. After two suspends the count is 2, the first
    // resume brings it to 1 and changes nothing, and the second reaches 0 and grabs again.
    if (suspendCount_++ > 0) return;
    for (auto it = registrations_.begin(); it != registrations_.end(); ++it) ungrab(it.key(), it.value());
}

void GlobalShortcut::resumeGrabs() {
    // A resume without a matching suspend is ignored, so the count does not fall below 0.
    if (suspendCount_ == 0 || --suspendCount_ > 0) return;
    for (auto it = registrations_.begin(); it != registrations_.end(); ++it) grab(it.key(), it.value());
}

void GlobalShortcut::defaultsValueChanged(const QString& key) {
    const auto it = registrations_.find(key);
    if (it == registrations_.end()) return;
    // A live grab for the same combination is left alone. With no keycodes held, the grab is tried
    // again even if the value is the same, as another client may have let go of it.
    if (!it->keycodes.empty() && it->combination == storedCombination(key)) return;
    ungrab(key, it.value());
    grab(key, it.value());
}

// Expects the registration to hold no grab. The combination is stored even while suspended, but
// keycodes stay empty until every grab has succeeded, and empty keycodes are what marks a shortcut
// as not grabbed.
void GlobalShortcut::grab(const QString& defaultsKey, Registration& registration) {
    registration.combination = storedCombination(defaultsKey);
    if (!registration.combination || suspendCount_ > 0) return;
    const std::uint16_t modifiers = registration.combination->modifiers;

    std::vector<std::uint8_t> keycodes;
    if (xcb_keycode_t* found = xcb_key_symbols_get_keycode(keySymbols_, registration.combination->keysym)) {
        for (xcb_keycode_t* code = found; *code != XCB_NO_SYMBOL; ++code) {
            // The lookup can list a keycode more than once, when the keysym appears at several
            // positions of one key.
            if (std::find(keycodes.begin(), keycodes.end(), *code) == keycodes.end()) keycodes.push_back(*code);
        }
        std::free(found);
    }
    if (keycodes.empty()) return;

    struct Attempt {
        std::uint8_t keycode;
        std::uint16_t modifiers;
        xcb_void_cookie_t cookie;
    };
    // All requests are sent before the first result is awaited, which spares waiting for the
    // server after each one. Two keycodes with four lock variants make eight attempts.
    std::vector<Attempt> attempts;
    for (const std::uint8_t keycode : keycodes) {
        for (const std::uint16_t variant : lockVariants(modifiers)) {
            attempts.push_back({keycode, variant,
                                xcb_grab_key_checked(connection_, 1, root_, variant, keycode, XCB_GRAB_MODE_ASYNC,
                                                     XCB_GRAB_MODE_ASYNC)});
        }
    }
    // A combination another client holds fails with BadAccess; then none of it is kept.
    bool failed = false;
    // The pointers stay valid because attempts no longer grows.
    std::vector<const Attempt*> granted;
    for (const Attempt& attempt : attempts) {
        if (xcb_generic_error_t* error = xcb_request_check(connection_, attempt.cookie)) {
            failed = true;
            std::free(error);
        } else {
            granted.push_back(&attempt);
        }
    }
    if (failed) {
        for (const Attempt* attempt : granted) {
            // X lets one client grab the same key twice without an error, so a granted attempt may
            // coincide with the grab of another registration here, which must survive.
            if (!heldByOther(defaultsKey, attempt->keycode, modifiers))
                xcb_ungrab_key(connection_, attempt->keycode, root_, attempt->modifiers);
        }
    } else {
        registration.keycodes = std::move(keycodes);
    }
    scheduleProcessEvents();
}

void GlobalShortcut::ungrab(const QString& defaultsKey, Registration& registration) {
    if (registration.keycodes.empty() || !registration.combination) return;
    const std::uint16_t modifiers = registration.combination->modifiers;
    for (const std::uint8_t keycode : registration.keycodes) {
        // The server keeps one grab per client for a key and modifiers, so releasing it here would
        // also silence another registration that shares it.
        if (heldByOther(defaultsKey, keycode, modifiers)) continue;
        for (const std::uint16_t variant : lockVariants(modifiers))
            xcb_ungrab_key(connection_, keycode, root_, variant);
    }
    registration.keycodes.clear();
    scheduleProcessEvents();
}

// Compares keycodes, not keysyms, because the server grabs by keycode. A registration that is not
// grabbed has none and so never counts as a holder.
bool GlobalShortcut::heldByOther(const QString& defaultsKey, std::uint8_t keycode, std::uint16_t modifiers) const {
    for (auto it = registrations_.constBegin(); it != registrations_.constEnd(); ++it) {
        if (it.key() == defaultsKey || !it->combination || it->combination->modifiers != modifiers) continue;
        if (std::find(it->keycodes.begin(), it->keycodes.end(), keycode) != it->keycodes.end()) return true;
    }
    return false;
}

// A grab matches the modifier state exactly, so with Caps Lock or NumLock on, a plain grab would
// miss the press. For Control (4) and NumLock on modifier 2 (16) the variants are 4, 6, 20 and 22.
std::vector<std::uint16_t> GlobalShortcut::lockVariants(std::uint16_t modifiers) const {
    std::vector<std::uint16_t> variants{modifiers, static_cast<std::uint16_t>(modifiers | XCB_MOD_MASK_LOCK)};
    if (numLockMask_ != 0 && (modifiers & numLockMask_) == 0) {
        variants.push_back(modifiers | numLockMask_);
        variants.push_back(modifiers | numLockMask_ | XCB_MOD_MASK_LOCK);
    }
    return variants;
}

void GlobalShortcut::updateNumLockMask() {
    numLockMask_ = 0;
    // With no NumLock key on the keyboard the mask stays 0 and no variants are added for it.
    xcb_keycode_t* numLockCodes = xcb_key_symbols_get_keycode(keySymbols_, XK_Num_Lock);
    if (!numLockCodes) return;
    xcb_get_modifier_mapping_reply_t* mapping =
        xcb_get_modifier_mapping_reply(connection_, xcb_get_modifier_mapping(connection_), nullptr);
    if (mapping) {
        const xcb_keycode_t* codes = xcb_get_modifier_mapping_keycodes(mapping);
        const int perModifier = mapping->keycodes_per_modifier;
        for (int modifier = 0; modifier < 8; ++modifier) {
            for (int i = 0; i < perModifier; ++i) {
                // The mapping is eight rows of perModifier keycodes, where row n belongs to bit n
                // and 0 fills unused places. With four per row, a NumLock code at index 16 is in
                // row 4 and gives 1 << 4 = 16.
                const xcb_keycode_t code = codes[modifier * perModifier + i];
                for (xcb_keycode_t* numLock = numLockCodes; code != 0 && *numLock != XCB_NO_SYMBOL; ++numLock) {
                    if (*numLock == code) numLockMask_ |= static_cast<std::uint16_t>(1u << modifier);
                }
            }
        }
        std::free(mapping);
    }
    std::free(numLockCodes);
    // NumLock is a lock modifier only when it is not one of the ordinary ones.
    numLockMask_ &= ~static_cast<std::uint16_t>(XCB_MOD_MASK_SHIFT | XCB_MOD_MASK_CONTROL | XCB_MOD_MASK_LOCK);
}

// The flush sends ungrab requests that xcb would otherwise hold in its buffer. The call is queued,
// not direct, so that no handler runs while suspendGrabs or resumeGrabs is still looping over the
// registrations.
void GlobalShortcut::scheduleProcessEvents() {
    xcb_flush(connection_);
    // Replies waited for may have brought events into the connection's queue without waking
    // the notifier.
    QMetaObject::invokeMethod(this, &GlobalShortcut::processEvents, Qt::QueuedConnection);
}

void GlobalShortcut::processEvents() {
    if (!connection_) return;
    // Empties the queue, because events already read from the socket do not wake the notifier
    // again.
    while (xcb_generic_event_t* event = xcb_poll_for_event(connection_)) {
        // The top bit only tells that another client sent the event, so it is masked off before
        // the type is compared.
        switch (event->response_type & 0x7f) {
        case XCB_KEY_PRESS: {
            const auto* press = reinterpret_cast<const xcb_key_press_event_t*>(event);
            keyPressed(press->detail, press->state);
            break;
        }
        case XCB_MAPPING_NOTIFY: {
            auto* notify = reinterpret_cast<xcb_mapping_notify_event_t*>(event);
            // The symbol table has to be refreshed first, since updateNumLockMask looks up the
            // NumLock keycodes in it.
            xcb_refresh_keyboard_mapping(keySymbols_, notify);
            if (notify->request != XCB_MAPPING_POINTER) updateNumLockMask();
            break;
        }
        default: break;
        }
        std::free(event);
    }
    // A lost connection stays readable for ever.
    if (xcb_connection_has_error(connection_)) notifier_->setEnabled(false);
}

void GlobalShortcut::keyPressed(std::uint8_t keycode, std::uint16_t state) {
    // Drops Caps Lock, the pointer buttons and NumLock from the state: Control with both locks on
    // is 4 + 2 + 16 = 22 and comes out as 4, which equals the stored modifiers.
    const std::uint16_t modifiers = state & kModifierBits & ~numLockMask_;
    for (auto it = registrations_.constBegin(); it != registrations_.constEnd(); ++it) {
        if (!it->combination || it->combination->modifiers != modifiers || !it->handler) continue;
        if (std::find(it->keycodes.begin(), it->keycodes.end(), keycode) == it->keycodes.end()) continue;
        // The handler may change the registrations.
        const std::function<void()> handler = it->handler;
        handler();
        // The search ends here, as the iterator may no longer be valid once the handler has run.
        return;
    }
}

}  // namespace corvat
