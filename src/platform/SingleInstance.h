#pragma once

#include <QByteArray>
#include <QLockFile>
#include <QObject>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

#include <sys/types.h>

class QLocalServer;
class QLocalSocket;

namespace corvat {

// One running copy per user. The first copy holds a lock file and listens on a local socket, both
// in the user's runtime folder; a later launch hands its request to that copy and exits.
//
// The socket is reachable by the user alone, and a connection from a process of another user is
// refused. A connection carries one message, ended by closing the connection; a message longer
// than kMaxMessageBytes, or one not finished within a few seconds, is dropped.
class SingleInstance final : public QObject {
    Q_OBJECT
public:
    static constexpr qsizetype kMaxMessageBytes = 20 * 1024;
    static inline const QString kDefaultName = QStringLiteral("corvat");

    // The lock file is "<name>.lock" and the socket "<name>.socket" in runtimeFolder().
    explicit SingleInstance(const QString& name = kDefaultName, QObject* parent = nullptr);
    ~SingleInstance() override;

    // Takes the lock and starts listening. False when another live copy holds the lock. A lock left
    // by a copy that is no longer running is taken over.
    bool tryBecomePrimary();
    // For a relaunched copy: waits, at most timeoutMs, until the old copy has let go of the lock,
    // and keeps it when it got it (tryBecomePrimary then succeeds). False when the time ran out.
    bool waitForLock(int timeoutMs);
    bool isPrimary() const { return server_ != nullptr; }

    // Hands the message to the running copy. True when it was delivered whole.
    static bool sendToPrimary(const QByteArray& message, int timeoutMs);
    static bool sendToPrimary(const QString& name, const QByteArray& message, int timeoutMs);

    // $XDG_RUNTIME_DIR, else Qt's runtime location.
    static QString runtimeFolder();
    static QString lockFilePath(const QString& name);
    static QString socketPath(const QString& name);

    // The message of a launch with these arguments (the program's first): "url <URL>" for the first
    // argument with the scheme "corvat", else "reopen".
    static QByteArray messageForArguments(const QStringList& arguments);

    // The user id of the process at the other end of a connected local socket.
    static std::optional<uid_t> peerUid(qintptr socketDescriptor);

signals:
    void messageReceived(const QByteArray& message);

private:
    void accept();
    void watch(QLocalSocket* socket);

    QString name_;
    QLockFile lock_;
    bool locked_ = false;
    QLocalServer* server_ = nullptr;
};

}  // namespace corvat
