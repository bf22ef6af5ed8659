#pragma once

#include "platform/KeyMapping.h"
#include "platform/ShortcutRegistrar.h"

#include <QHash>
#include <QObject>
#include <QString>

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

class QSocketNotifier;
struct xcb_connection_t;
struct _XCBKeySymbols;  // xcb_key_symbols_t

namespace corvat {

// System-wide hot keys, grabbed on the X root window through a connection of its own (no GUI
// platform plugin needed). Each shortcut is named by a key in UserDefaults::standard() that holds
// its text (QKeySequence portable text, e.g. "Ctrl+Alt+B"); when that value changes, the grab
// follows it.
class GlobalShortcut final : public QObject, public ShortcutRegistrar {
    Q_OBJECT
public:
    static GlobalShortcut& instance();
    // False when no X display can be opened: registering then does nothing.
    static bool isSupported();

    // A connection to the named display (empty: $DISPLAY).
    explicit GlobalShortcut(const QString& displayName, QObject* parent = nullptr);
    ~GlobalShortcut() override;

    bool isConnected() const { return connection_ != nullptr; }

    // Grabs the shortcut stored under the key and calls the handler on every press. Registering a
    // key again replaces its grab and handler.
    void registerShortcut(const QString& defaultsKey, std::function<void()> handler) override;
    void unregisterShortcut(const QString& defaultsKey) override;
    // Whether the key's shortcut is grabbed now (false when it is unset, unmappable, or held by
    // another client).
    bool isRegistered(const QString& defaultsKey) const;

    // Releases every grab of this program and keeps the registrations, so that a recorder sees
    // every key; the grabs come back with the matching resume. Counted: each suspend wants one
    // resume.
    void suspendGrabs();
    void resumeGrabs();
    bool isSuspended() const { return suspendCount_ > 0; }

private:
    struct Registration {
        std::function<void()> handler;
        std::optional<KeyCombination> combination;
        std::vector<std::uint8_t> keycodes;  // empty while not grabbed
    };

    void defaultsValueChanged(const QString& key);
    void grab(const QString& defaultsKey, Registration& registration);
    void ungrab(const QString& defaultsKey, Registration& registration);
    bool heldByOther(const QString& defaultsKey, std::uint8_t keycode, std::uint16_t modifiers) const;
    std::vector<std::uint16_t> lockVariants(std::uint16_t modifiers) const;
    void updateNumLockMask();
    void processEvents();
    void scheduleProcessEvents();
    void keyPressed(std::uint8_t keycode, std::uint16_t state);

    xcb_connection_t* connection_ = nullptr;
    _XCBKeySymbols* keySymbols_ = nullptr;
    std::uint32_t root_ = 0;
    std::uint16_t numLockMask_ = 0;
    QSocketNotifier* notifier_ = nullptr;
    QHash<QString, Registration> registrations_;
    int suspendCount_ = 0;
};

}  // namespace corvat
