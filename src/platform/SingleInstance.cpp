#include "platform/SingleInstance.h"

#include <QDir>
#include <QLocalServer>
#include <QLocalSocket>
#include <QLoggingCategory>
#include <QStandardPaths>
#include <QTimer>

#include <sys/socket.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace corvat {

namespace {

Q_LOGGING_CATEGORY(lcSingleInstance, "corvat.singleinstance")

constexpr int kMessageTimeoutMs = 3000;
const QByteArray kReopen = QByteArrayLiteral("reopen");
const QByteArray kUrlPrefix = QByteArrayLiteral("url ");

}  // namespace

SingleInstance::SingleInstance(const QString& name, QObject* parent)
    : QObject(parent), name_(name), lock_(lockFilePath(name)) {
    // Only a lock whose process is gone counts as stale, never one that is merely old.
    lock_.setStaleLockTime(0);
}

SingleInstance::~SingleInstance() {
    if (server_) {
        server_->close();
        delete server_;
    }
    if (locked_) lock_.unlock();
}

QString SingleInstance::runtimeFolder() {
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (!runtime.isEmpty() && QDir(runtime).exists()) return runtime;
    return QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
}

QString SingleInstance::lockFilePath(const QString& name) { return QDir(runtimeFolder()).filePath(name + u".lock"_s); }

QString SingleInstance::socketPath(const QString& name) { return QDir(runtimeFolder()).filePath(name + u".socket"_s); }

bool SingleInstance::waitForLock(int timeoutMs) {
    if (!locked_) locked_ = lock_.tryLock(timeoutMs);
    return locked_;
}

bool SingleInstance::tryBecomePrimary() {
    if (server_) return true;
    if (!locked_) locked_ = lock_.tryLock(0);
    if (!locked_) return false;
    // Holding the lock, any socket left at the path belongs to a copy that is gone.
    const QString path = socketPath(name_);
    QLocalServer::removeServer(path);
    server_ = new QLocalServer;
    server_->setSocketOptions(QLocalServer::UserAccessOption);
    connect(server_, &QLocalServer::newConnection, this, &SingleInstance::accept);
    if (!server_->listen(path))
        qCWarning(lcSingleInstance) << "cannot listen on" << path << server_->errorString()
                                    << "- later launches cannot reach this copy";
    return true;
}

std::optional<uid_t> SingleInstance::peerUid(qintptr socketDescriptor) {
    if (socketDescriptor < 0) return std::nullopt;
    ucred credentials{};
    socklen_t length = sizeof credentials;
    if (getsockopt(int(socketDescriptor), SOL_SOCKET, SO_PEERCRED, &credentials, &length) != 0 ||
        length != sizeof credentials)
        return std::nullopt;
    return credentials.uid;
}

void SingleInstance::accept() {
    while (QLocalSocket* socket = server_->nextPendingConnection()) {
        socket->setParent(this);
        const std::optional<uid_t> uid = peerUid(socket->socketDescriptor());
        if (!uid || *uid != geteuid()) {
            qCWarning(lcSingleInstance) << "refused a connection from another user";
            socket->abort();
            socket->deleteLater();
            continue;
        }
        watch(socket);
    }
}

void SingleInstance::watch(QLocalSocket* socket) {
    auto buffer = std::make_shared<QByteArray>();
    auto dropped = std::make_shared<bool>(false);
    auto* timer = new QTimer(socket);
    timer->setSingleShot(true);
    connect(timer, &QTimer::timeout, socket, [socket, dropped] {
        *dropped = true;
        socket->abort();
    });
    timer->start(kMessageTimeoutMs);

    auto read = [socket, buffer, dropped] {
        if (*dropped) return;
        *buffer += socket->readAll();
        if (buffer->size() > kMaxMessageBytes) {
            qCWarning(lcSingleInstance) << "dropped a message over" << kMaxMessageBytes << "bytes";
            *dropped = true;
            buffer->clear();
            socket->abort();
        }
    };
    connect(socket, &QLocalSocket::readyRead, socket, read);
    connect(socket, &QLocalSocket::disconnected, this, [this, socket, buffer, dropped, read] {
        read();
        socket->deleteLater();
        if (*dropped || buffer->isEmpty()) return;
        emit messageReceived(*buffer);
    });
    // Data may have come with the connection already.
    if (socket->bytesAvailable() > 0) read();
}

bool SingleInstance::sendToPrimary(const QByteArray& message, int timeoutMs) {
    return sendToPrimary(kDefaultName, message, timeoutMs);
}

bool SingleInstance::sendToPrimary(const QString& name, const QByteArray& message, int timeoutMs) {
    if (message.isEmpty() || message.size() > kMaxMessageBytes) return false;
    QLocalSocket socket;
    socket.connectToServer(socketPath(name));
    if (!socket.waitForConnected(timeoutMs)) return false;
    if (socket.write(message) != message.size()) return false;
    while (socket.bytesToWrite() > 0)
        if (!socket.waitForBytesWritten(timeoutMs)) return false;
    socket.disconnectFromServer();
    if (socket.state() != QLocalSocket::UnconnectedState) socket.waitForDisconnected(timeoutMs);
    return true;
}

QByteArray SingleInstance::messageForArguments(const QStringList& arguments) {
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        if (arguments[i].startsWith(QLatin1String("corvat:"), Qt::CaseInsensitive))
            return kUrlPrefix + arguments[i].toUtf8();
    }
    return kReopen;
}

}  // namespace corvat
