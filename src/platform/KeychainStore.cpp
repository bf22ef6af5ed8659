/*
 * Turns each keychain request into one QtKeychain job that is built, connected and started on the
 * main thread. The public methods capture their arguments by value, since the work may run after
 * the caller has returned. They move the callback first into that work and then into the handler
 * of the job's finished signal. No state is kept between requests, and the outcome reaches the
 * caller only through the callback.
 */
#include "platform/KeychainStore.h"

#include <QCoreApplication>
#include <QLoggingCategory>
#include <QThread>

#include <qt6keychain/keychain.h>

namespace corvat {

namespace {

Q_LOGGING_CATEGORY(lcKeychain, "corvat.keychain")

// Jobs are made on the main thread so their signals, and the callbacks, arrive there.
void onMainThread(std::function<void()> work) {
    // On the main thread the work runs at once, before this call returns; from another thread it
    // waits for the event loop. The application object must exist before the first request.
    QCoreApplication* app = QCoreApplication::instance();
    if (QThread::currentThread() == app->thread()) work();
    else QMetaObject::invokeMethod(app, std::move(work), Qt::QueuedConnection);
}

template <typename JobType>
JobType* makeJob(const QString& service, const QString& account) {
    // The job deletes itself once it has finished, so callers don't own it; they connect to
    // finished before starting it.
    auto* job = new JobType(service);
    job->setAutoDelete(true);
    job->setInsecureFallback(false);
    job->setKey(account);
    return job;
}

// Only the error code and the backend's message are logged, never a secret.
void logFailure(const char* operation, const QKeychain::Job* job) {
    qCWarning(lcKeychain) << operation << "failed for service" << job->service() << "error" << int(job->error())
                          << job->errorString();
}

}  // namespace

void KeychainStore::readPassword(const QString& service, const QString& account, ReadCallback callback) {
    onMainThread([service, account, callback = std::move(callback)]() mutable {
        auto* job = makeJob<QKeychain::ReadPasswordJob>(service, account);
        QObject::connect(job, &QKeychain::Job::finished, [callback = std::move(callback)](QKeychain::Job* finished) {
            auto* read = static_cast<QKeychain::ReadPasswordJob*>(finished);
            if (read->error() == QKeychain::NoError) {
                callback(read->textData());
                return;
            }
            // A missing entry is an ordinary answer and is not logged, though the callback gets
            // nothing in either case.
            if (read->error() != QKeychain::EntryNotFound) logFailure("read", read);
            callback(std::nullopt);
        });
        job->start();
    });
}

void KeychainStore::writePassword(const QString& text, const QString& service, const QString& account,
                                  DoneCallback callback) {
    onMainThread([text, service, account, callback = std::move(callback)]() mutable {
        auto* job = makeJob<QKeychain::WritePasswordJob>(service, account);
        job->setTextData(text);
        QObject::connect(job, &QKeychain::Job::finished, [callback = std::move(callback)](QKeychain::Job* finished) {
            const bool ok = finished->error() == QKeychain::NoError;
            if (!ok) logFailure("write", finished);
            callback(ok);
        });
        job->start();
    });
}

void KeychainStore::erasePassword(const QString& service, const QString& account, DoneCallback callback) {
    onMainThread([service, account, callback = std::move(callback)]() mutable {
        auto* job = makeJob<QKeychain::DeletePasswordJob>(service, account);
        QObject::connect(job, &QKeychain::Job::finished, [callback = std::move(callback)](QKeychain::Job* finished) {
            // A missing entry is the end state the caller wanted, so erasing an absent password
            // gives true and logs nothing.
            const bool ok = finished->error() == QKeychain::NoError || finished->error() == QKeychain::EntryNotFound;
            if (!ok) logFailure("erase", finished);
            callback(ok);
        });
        job->start();
    });
}

}  // namespace corvat
