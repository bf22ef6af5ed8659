/*
 * Exercises the password store against a running Secret Service. The store answers through
 * callbacks, so the fixture's helpers each start one call and wait up to 10 s for its answer,
 * which lets a test read as a plain order of steps. A random service name for each test keeps its
 * items apart from those of other tests and runs.
 */
#include "platform/KeychainStore.h"
#include "support/TestUtil.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QUuid>

#include <gtest/gtest.h>

#include <optional>

using namespace Qt::StringLiterals;

using corvat::KeychainStore;
using corvat::test::waitUntil;

// These run against the session's real Secret Service (scripts/session starts a throwaway
// gnome-keyring).
namespace {

class KeychainStoreTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Skipping in SetUp() also keeps the test body from running, so the store is not called
        // without a bus.
        if (qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS"))
            GTEST_SKIP() << "no session bus: run under scripts/session";
    }

    // A service name of its own per test, so nothing is left over from another run.
    const QString service = QStringLiteral("corvat-test-") + QUuid::createUuid().toString(QUuid::WithoutBraces);

    // A missing item and a timeout both return nothing, but the timeout records a failure as well.
    // The callback refers to local variables, so it has to run before this method returns.
    std::optional<QString> read(const QString& account) {
        bool done = false;
        std::optional<QString> answer;
        KeychainStore::readPassword(service, account, [&](std::optional<QString> password) {
            EXPECT_FALSE(done) << "called twice";
            answer = std::move(password);
            done = true;
        });
        EXPECT_TRUE(waitUntil([&] { return done; }, 10000));
        return answer;
    }

    bool write(const QString& text, const QString& account) {
        // Empty means that no answer has come yet, which a plain bool could not tell from an
        // answer of false.
        std::optional<bool> ok;
        KeychainStore::writePassword(text, service, account, [&](bool result) { ok = result; });
        EXPECT_TRUE(waitUntil([&] { return ok.has_value(); }, 10000));
        return ok.value_or(false);
    }

    bool erase(const QString& account) {
        std::optional<bool> ok;
        KeychainStore::erasePassword(service, account, [&](bool result) { ok = result; });
        EXPECT_TRUE(waitUntil([&] { return ok.has_value(); }, 10000));
        return ok.value_or(false);
    }
};

TEST_F(KeychainStoreTest, WritesReadsReplacesAndErases) {
    const QString account = QStringLiteral("maciej");
    ASSERT_TRUE(write(QStringLiteral("first sécret ✓"), account)) << "the Secret Service is not reachable";
    EXPECT_EQ(read(account), QStringLiteral("first sécret ✓"));

    // The same service and account again: the new text must take the place of the old one.
    ASSERT_TRUE(write(QStringLiteral("second"), account));
    EXPECT_EQ(read(account), QStringLiteral("second"));

    ASSERT_TRUE(erase(account));
    EXPECT_EQ(read(account), std::nullopt);
}

// No plain-text copy: nothing under the home folder holds the secret.
TEST_F(KeychainStoreTest, WritesNoPlainTextCopy) {
    // A random text will not turn up in a file by chance, so finding it means this run put it
    // there.
    const QString secret = QUuid::createUuid().toString(QUuid::WithoutBraces);
    ASSERT_TRUE(write(secret, QStringLiteral("plain")));
    // Hidden entries are included because programs keep their data in dot folders. Files that
    // cannot be opened are passed over.
    QDirIterator files(QDir::homePath(), QDir::Files | QDir::Hidden | QDir::NoSymLinks, QDirIterator::Subdirectories);
    while (files.hasNext()) {
        QFile file(files.next());
        if (file.open(QIODevice::ReadOnly)) {
            EXPECT_FALSE(file.readAll().contains(secret.toUtf8())) << file.fileName().toStdString();
        }
    }
    EXPECT_TRUE(erase(QStringLiteral("plain")));
}

TEST_F(KeychainStoreTest, MissingItemReadsAsNothing) {
    EXPECT_EQ(read(QStringLiteral("nobody")), std::nullopt);
    // Erasing an item that does not exist counts as success.
    EXPECT_TRUE(erase(QStringLiteral("nobody")));
}

TEST_F(KeychainStoreTest, AccountsAndServicesAreKeptApart) {
    ASSERT_TRUE(write(QStringLiteral("a-secret"), QStringLiteral("a")));
    ASSERT_TRUE(write(QStringLiteral("b-secret"), QStringLiteral("b")));
    EXPECT_EQ(read(QStringLiteral("a")), QStringLiteral("a-secret"));
    EXPECT_EQ(read(QStringLiteral("b")), QStringLiteral("b-secret"));

    // Starts with a text, so the empty value expected below can only come from the callback.
    std::optional<QString> other = QStringLiteral("unset");
    bool done = false;
    KeychainStore::readPassword(service + u"-other"_s, QStringLiteral("a"), [&](std::optional<QString> password) {
        other = std::move(password);
        done = true;
    });
    ASSERT_TRUE(waitUntil([&] { return done; }, 10000));
    EXPECT_EQ(other, std::nullopt);

    EXPECT_TRUE(erase(QStringLiteral("a")));
    EXPECT_EQ(read(QStringLiteral("b")), QStringLiteral("b-secret"));
    EXPECT_TRUE(erase(QStringLiteral("b")));
}

TEST_F(KeychainStoreTest, CallbackComesAfterTheCallReturns) {
    bool done = false;
    KeychainStore::readPassword(service, QStringLiteral("x"), [&](std::optional<QString>) { done = true; });
    // Nothing has waited for events yet, so true here would mean that the callback ran inside the
    // call. The wait that follows also keeps the variable alive until the callback has used it.
    EXPECT_FALSE(done);
    EXPECT_TRUE(waitUntil([&] { return done; }, 10000));
}

}  // namespace
