/*
 * Exercises the rule that one copy per name is primary: it holds a lock file and listens on a
 * local socket, and other copies hand it messages there. Most tests take the lock under a name of
 * their own, attach a signal spy and then send, waiting for the signal because delivery is not
 * immediate. Others put a lock file in place first, dead or live, to see whether it is taken over.
 * The last two need no instance and check how launch arguments become a message and where the
 * files live.
 */
#include "platform/SingleInstance.h"
#include "support/TestUtil.h"

#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QLocalSocket>
#include <QLockFile>
#include <QProcess>
#include <QSignalSpy>
#include <QUuid>

#include <gtest/gtest.h>

#include <algorithm>
#include <thread>

#include <sys/stat.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

using corvat::SingleInstance;
using corvat::test::spin;
using corvat::test::waitUntil;

namespace {

class SingleInstanceTest : public ::testing::Test {
protected:
    // A lock and socket name of this test's own, so a running Corvat is never disturbed.
    const QString name = QStringLiteral("corvat-test-") + QUuid::createUuid().toString(QUuid::Id128);

    // Runs even when a test stops early at an ASSERT, so no lock or socket file stays behind;
    // removing a file that is already gone does nothing.
    void TearDown() override {
        QFile::remove(SingleInstance::lockFilePath(name));
        QFile::remove(SingleInstance::socketPath(name));
    }
};

TEST_F(SingleInstanceTest, SecondCopyHandsItsMessageToTheFirst) {
    SingleInstance first(name);
    ASSERT_TRUE(first.tryBecomePrimary());
    EXPECT_TRUE(first.tryBecomePrimary());  // asking again changes nothing
    // Two objects in one process stand in for two copies, since the lock is refused even to the
    // process that already holds it.
    SingleInstance second(name);
    EXPECT_FALSE(second.tryBecomePrimary());
    EXPECT_FALSE(second.isPrimary());

    QSignalSpy spy(&first, &SingleInstance::messageReceived);
    ASSERT_TRUE(SingleInstance::sendToPrimary(name, "url corvat://add?url=x&title=y", 2000));
    ASSERT_TRUE(SingleInstance::sendToPrimary(name, "reopen", 2000));
    ASSERT_TRUE(waitUntil([&] { return spy.count() == 2; }));
    // Each message has a connection of its own and the test does not fix which one ends first, so
    // both are sorted before comparing: "reopen" comes before "url".
    std::vector<QByteArray> messages{spy[0][0].toByteArray(), spy[1][0].toByteArray()};
    std::sort(messages.begin(), messages.end());
    EXPECT_EQ(messages[0], "reopen");
    EXPECT_EQ(messages[1], "url corvat://add?url=x&title=y");
}

TEST_F(SingleInstanceTest, NothingToSendToWithoutAPrimary) {
    EXPECT_FALSE(SingleInstance::sendToPrimary(name, "reopen", 500));
}

TEST_F(SingleInstanceTest, ReleasedLockAndSocketGoToTheNextCopy) {
    {
        SingleInstance first(name);
        ASSERT_TRUE(first.tryBecomePrimary());
    }
    // Destroying the primary removes its lock file, and the next copy can take the lock and listen
    // under the same name at once.
    EXPECT_FALSE(QFileInfo::exists(SingleInstance::lockFilePath(name)));
    SingleInstance next(name);
    ASSERT_TRUE(next.tryBecomePrimary());
    QSignalSpy spy(&next, &SingleInstance::messageReceived);
    ASSERT_TRUE(SingleInstance::sendToPrimary(name, "reopen", 2000));
    EXPECT_TRUE(waitUntil([&] { return spy.count() == 1; }));
}

TEST_F(SingleInstanceTest, SocketIsForTheUserAlone) {
    SingleInstance first(name);
    ASSERT_TRUE(first.tryBecomePrimary());
    struct stat info {};
    ASSERT_EQ(::stat(QFile::encodeName(SingleInstance::socketPath(name)).constData(), &info), 0);
    EXPECT_TRUE(S_ISSOCK(info.st_mode));
    // 0077 keeps the bits for group and others: mode 0700 gives 0 and passes, while 0755 would
    // give 055.
    EXPECT_EQ(info.st_mode & 0077, 0u) << std::oct << info.st_mode;
    EXPECT_EQ(info.st_uid, ::geteuid());
}

TEST_F(SingleInstanceTest, PeerUidIsTheConnectingProcesssUser) {
    SingleInstance first(name);
    ASSERT_TRUE(first.tryBecomePrimary());
    QLocalSocket client;
    client.connectToServer(SingleInstance::socketPath(name));
    ASSERT_TRUE(client.waitForConnected(2000));
    // Both ends of the connection belong to this process, so the peer's user is its own effective
    // user. A descriptor that is no socket gives no value instead of some user id.
    EXPECT_EQ(SingleInstance::peerUid(client.socketDescriptor()), ::geteuid());
    EXPECT_EQ(SingleInstance::peerUid(-1), std::nullopt);
}

TEST_F(SingleInstanceTest, ARealClientSocketIsHeardOnceItCloses) {
    SingleInstance first(name);
    ASSERT_TRUE(first.tryBecomePrimary());
    QSignalSpy spy(&first, &SingleInstance::messageReceived);
    QLocalSocket client;
    client.connectToServer(SingleInstance::socketPath(name));
    ASSERT_TRUE(client.waitForConnected(2000));
    client.write("url corvat://add?url=");
    client.flush();
    // The pause gives the primary time to take in the first part alone, so that it has to join the
    // pieces itself.
    spin(100);
    client.write("a%20b");
    client.flush();
    spin(100);
    EXPECT_EQ(spy.count(), 0) << "a message ends only with its connection";
    client.disconnectFromServer();
    ASSERT_TRUE(waitUntil([&] { return spy.count() == 1; }));
    EXPECT_EQ(spy[0][0].toByteArray(), "url corvat://add?url=a%20b");
}

TEST_F(SingleInstanceTest, OversizedAndEmptyMessagesAreDropped) {
    SingleInstance first(name);
    ASSERT_TRUE(first.tryBecomePrimary());
    QSignalSpy spy(&first, &SingleInstance::messageReceived);

    // One byte over the limit is refused on the sending side already.
    EXPECT_FALSE(SingleInstance::sendToPrimary(name, QByteArray(SingleInstance::kMaxMessageBytes + 1, 'a'), 2000));

    // A client that ignores the limit.
    QLocalSocket client;
    client.connectToServer(SingleInstance::socketPath(name));
    ASSERT_TRUE(client.waitForConnected(2000));
    // "url " adds four bytes to kMaxMessageBytes, so this message is over the limit by four, and
    // writing to the socket directly passes by the check in sendToPrimary().
    client.write("url " + QByteArray(SingleInstance::kMaxMessageBytes, 'a'));
    client.flush();
    // Gives the primary up to three seconds to end the connection. The result is not looked at, as
    // the client disconnects next in either case.
    waitUntil([&] { return client.state() == QLocalSocket::UnconnectedState; }, 3000);
    client.disconnectFromServer();

    // A connection that ends without a byte makes an empty message, which must not be signalled.
    QLocalSocket silent;
    silent.connectToServer(SingleInstance::socketPath(name));
    ASSERT_TRUE(silent.waitForConnected(2000));
    silent.disconnectFromServer();

    // The largest allowed message still gets through afterwards.
    const QByteArray largest = "url " + QByteArray(SingleInstance::kMaxMessageBytes - 4, 'b');
    // Four bytes of prefix and kMaxMessageBytes - 4 bytes of text come to exactly the limit.
    ASSERT_TRUE(SingleInstance::sendToPrimary(name, largest, 2000));
    ASSERT_TRUE(waitUntil([&] { return spy.count() >= 1; }));
    // Leaves time for a late signal from one of the earlier connections, so that a count of 1
    // really means they were dropped.
    spin(200);
    ASSERT_EQ(spy.count(), 1);
    EXPECT_EQ(spy[0][0].toByteArray(), largest);
}

TEST_F(SingleInstanceTest, StaleLockOfADeadProcessIsTakenOver) {
    // A lock file as a copy leaves it when it dies: written by QLockFile, naming a process that is
    // gone.
    QProcess gone;
    gone.start(QStringLiteral("/bin/true"));
    ASSERT_TRUE(gone.waitForStarted());
    const qint64 deadPid = gone.processId();
    ASSERT_TRUE(gone.waitForFinished());
    // Signal 0 sends nothing and only asks whether the process exists. waitForFinished() has
    // reaped the child by now, so the call must fail.
    ASSERT_NE(::kill(pid_t(deadPid), 0), 0);

    const QString lockPath = SingleInstance::lockFilePath(name);
    QByteArray contents;
    {
        QLockFile model(lockPath);
        ASSERT_TRUE(model.tryLock(0));
        QFile file(lockPath);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        // The contents have to be read while the lock is held, because unlock() removes the file.
        contents = file.readAll();
        model.unlock();
    }
    // The first line of a QLockFile's file is the owner's process id. Only that line is exchanged;
    // the rest, the host name among it, stays as written on this machine, since QLockFile checks
    // the id only for a lock of its own host.
    const qsizetype firstLineEnd = contents.indexOf('\n');
    ASSERT_GT(firstLineEnd, 0);
    contents.replace(0, firstLineEnd, QByteArray::number(deadPid));
    QFile stale(lockPath);
    ASSERT_TRUE(stale.open(QIODevice::WriteOnly));
    stale.write(contents);
    stale.close();

    SingleInstance next(name);
    EXPECT_TRUE(next.tryBecomePrimary());
}

TEST_F(SingleInstanceTest, LiveLockIsNotTakenOver) {
    // The lock names this running process, so it is not stale.
    QLockFile holder(SingleInstance::lockFilePath(name));
    ASSERT_TRUE(holder.tryLock(0));
    SingleInstance next(name);
    EXPECT_FALSE(next.tryBecomePrimary());
}

TEST_F(SingleInstanceTest, WaitForLockIsBoundedAndGetsALockLetGo) {
    QLockFile holder(SingleInstance::lockFilePath(name));
    ASSERT_TRUE(holder.tryLock(0));
    {
        SingleInstance waiting(name);
        QElapsedTimer clock;
        clock.start();
        EXPECT_FALSE(waiting.waitForLock(300));
        // The lower bound is a little under the 300 ms asked for, to allow for coarse timers; the
        // upper one shows that the wait ends by itself.
        EXPECT_GE(clock.elapsed(), 250);
        EXPECT_LT(clock.elapsed(), 3000);
    }

    // waitForLock() blocks this thread, so another one has to let the lock go. It is joined before
    // the checks, because destroying a thread that is still joinable ends the program.
    std::thread letGo([&holder] {
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        holder.unlock();
    });
    SingleInstance relaunched(name);
    QElapsedTimer clock;
    clock.start();
    const bool got = relaunched.waitForLock(10000);
    letGo.join();
    EXPECT_TRUE(got);
    // The lock comes free after about 300 ms, so a result well before the full ten seconds shows
    // that waiting stops once the lock is had.
    EXPECT_LT(clock.elapsed(), 5000);
    // The object already holds the lock here; becoming primary must still succeed and leave it
    // receiving messages.
    EXPECT_TRUE(relaunched.tryBecomePrimary());
    QSignalSpy spy(&relaunched, &SingleInstance::messageReceived);
    ASSERT_TRUE(SingleInstance::sendToPrimary(name, "reopen", 2000));
    EXPECT_TRUE(waitUntil([&] { return spy.count() == 1; }));
}

// An argument with the corvat scheme, in either letter case, is passed on unchanged after "url ",
// percent-encoding included. Other arguments, such as the "0" a relaunch adds or a web address,
// give "reopen".
TEST(SingleInstanceMessages, LaunchArgumentsGiveTheMessage) {
    struct Case {
        QStringList arguments;
        QByteArray message;
    };
    const std::vector<Case> cases = {
        {{u"corvat"_s}, "reopen"},
        {{u"corvat"_s, u"0"_s}, "reopen"},
        {{u"corvat"_s, u"https://pinboard.in/"_s}, "reopen"},
        {{u"corvat"_s, u"corvat://add?url=a&title=b"_s}, "url corvat://add?url=a&title=b"},
        {{u"corvat"_s, u"0"_s, u"corvat://add?url=%E4%BD%A0"_s}, "url corvat://add?url=%E4%BD%A0"},
        {{u"corvat"_s, u"CORVAT://add?url=a"_s}, "url CORVAT://add?url=a"},
        {{u"corvat:x"_s}, "reopen"},  // the program's own path is not an argument
    };
    for (const Case& c : cases)
        EXPECT_EQ(SingleInstance::messageForArguments(c.arguments), c.message) << c.arguments.join(u' ').toStdString();
}

TEST(SingleInstancePaths, LiveInTheRuntimeFolder) {
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    // The variable may be unset where the tests run; then the folder only has to be non-empty.
    if (!runtime.isEmpty()) {
        EXPECT_EQ(SingleInstance::runtimeFolder(), runtime);
    }
    EXPECT_FALSE(SingleInstance::runtimeFolder().isEmpty());
    EXPECT_EQ(SingleInstance::socketPath(u"x"_s), SingleInstance::runtimeFolder() + u"/x.socket"_s);
    EXPECT_EQ(SingleInstance::lockFilePath(u"x"_s), SingleInstance::runtimeFolder() + u"/x.lock"_s);
}

}  // namespace
