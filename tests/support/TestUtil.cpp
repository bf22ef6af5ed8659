#include "support/TestUtil.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QEventLoop>
#include <QFile>
#include <QThread>

using namespace Qt::StringLiterals;

namespace corvat::test {

namespace {

// One turn of the event loop as a running loop takes it: the events, and the deletions asked
// for with deleteLater (which a bare processEvents outside a loop leaves pending).
void turn() {
    QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

}  // namespace

bool waitUntil(const std::function<bool()>& condition, int timeoutMs) {
    QDeadlineTimer deadline(timeoutMs);
    while (!condition()) {
        if (deadline.hasExpired()) return condition();
        turn();
        QThread::msleep(1);
    }
    return true;
}

void spin(int milliseconds) {
    QDeadlineTimer deadline(milliseconds);
    do {
        turn();
    } while (!deadline.hasExpired());
}

QByteArray fixture(const QString& relativePath) {
    QFile file(QStringLiteral(CORVAT_TEST_FIXTURES) + u"/"_s + relativePath);
    if (!file.open(QIODevice::ReadOnly)) return {};
    return file.readAll();
}

}  // namespace corvat::test

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace corvat::test {

QByteArray githubRepositoryBody() {
    const auto exchange = QJsonDocument::fromJson(fixture(QStringLiteral("github/get-repository.json"))).array();
    return QJsonDocument(exchange.at(0).toObject().value(QStringLiteral("response")).toObject()).toJson();
}

}  // namespace corvat::test
