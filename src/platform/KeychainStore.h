#pragma once

#include <QString>

#include <functional>
#include <optional>

namespace corvat {

// Passwords in the desktop's keychain (the Secret Service), one per service and account.
// Every operation is asynchronous; its callback runs once, on the main thread. Operations run in
// the order they were asked for. There is no plain-text fallback: without a keychain, reads give
// nothing and writes fail. Secret texts are never logged.
class KeychainStore final {
public:
    using ReadCallback = std::function<void(std::optional<QString> password)>;
    using DoneCallback = std::function<void(bool ok)>;

    // The stored password, or nothing when there is none or the keychain cannot be reached.
    static void readPassword(const QString& service, const QString& account, ReadCallback callback);
    // Stores the text, replacing what was stored for the service and account.
    static void writePassword(const QString& text, const QString& service, const QString& account,
                              DoneCallback callback);
    // Removes the password; removing one that is not there counts as done.
    static void erasePassword(const QString& service, const QString& account, DoneCallback callback);
};

}  // namespace corvat
