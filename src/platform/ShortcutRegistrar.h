#pragma once

#include <QString>

#include <functional>

namespace corvat {

// Registers a global hot key under the standard-defaults key that holds its key sequence; the
// handler runs on the main thread at each press.
class ShortcutRegistrar {
public:
    virtual ~ShortcutRegistrar() = default;
    virtual void registerShortcut(const QString& defaultsKey, std::function<void()> handler) = 0;
    // Releases the hot key and forgets its handler; nothing when the key is not registered.
    virtual void unregisterShortcut(const QString& defaultsKey) = 0;
};

}  // namespace corvat
