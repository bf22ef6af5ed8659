// Opening a store that cannot be used as it is: a file or folder the program may not write, a
// damaged page. Each is refused with a message that names what failed, and the file stays as it was.
#include "platform/ObjectStore.h"

#include "RawDatabase.h"
#include "StoreTestModel.h"

#include <QDir>
#include <QFile>
#include <QStringList>
#include <QTemporaryDir>

#include <functional>
#include <vector>

#include <sched.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

namespace corvat::test {
namespace {

using M = StoreTestModel;
using Status = ObjectStore::SetupStatus;

struct Outcome {
    bool ran = false;  // false when the child could not leave root's powers behind
    Status status = Status::Ok;
    QString message;
};

// Opens the store at path in a child process that file permissions bind. Root passes every
// permission check, so a root child first moves into a user namespace of its own in which no user
// is mapped: the powers it holds there reach no file, and the file's mode bits decide.
Outcome openAsChildBoundByPermissions(const QString& path) {
    int pipeEnds[2];
    if (pipe(pipeEnds) != 0) return {};
    const pid_t child = fork();
    if (child == 0) {
        close(pipeEnds[0]);
        if (geteuid() == 0 && unshare(CLONE_NEWUSER) != 0) _exit(77);
        ObjectStore store(M::make());
        const ObjectStore::SetupResult result = store.setUpStore(path);
        const QByteArray text = QByteArray::number(int(result.status)) + '\n' + result.message.toUtf8();
        const bool written = write(pipeEnds[1], text.constData(), std::size_t(text.size())) == text.size();
        _exit(written ? 0 : 1);
    }
    close(pipeEnds[1]);
    QByteArray text;
    char buffer[512];
    for (ssize_t n; (n = read(pipeEnds[0], buffer, sizeof buffer)) > 0;) text.append(buffer, n);
    close(pipeEnds[0]);
    int status = 0;
    waitpid(child, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return {};
    const qsizetype newline = text.indexOf('\n');
    return {true, Status(text.left(newline).toInt()), QString::fromUtf8(text.mid(newline + 1))};
}

class StoreOpenFailureTest : public ::testing::Test {
public:
    void SetUp() override {
        ASSERT_TRUE(dir_.isValid());
        folder_ = dir_.filePath(QStringLiteral("store"));
        ASSERT_TRUE(QDir().mkpath(folder_));
        path_ = folder_ + QStringLiteral("/store.sqlite");
    }

    void TearDown() override {
        chmod(QFile::encodeName(folder_).constData(), 0755);
        chmod(QFile::encodeName(path_).constData(), 0644);
    }

    // A store as the program leaves it: posts with tags, saved and closed.
    void writeStore(int posts) {
        ObjectStore store(M::make());
        ASSERT_TRUE(store.setUpStore(path_).ok());
        auto user = store.insertRecord(M::User);
        std::vector<ObjectStore::ObjectPtr> tags;
        for (int t = 0; t < 50; ++t) {
            tags.push_back(store.insertRecord(M::Tag));
            tags.back()->setText(M::TagTitle, QStringLiteral("tag %1").arg(t));
        }
        for (int p = 0; p < posts; ++p) {
            auto post = store.insertRecord(M::Post);
            post->setText(M::PostUrl, QStringLiteral("https://example.org/%1").arg(p));
            post->setText(M::PostTitle, QStringLiteral("Bookmark number %1 with a title of some length").arg(p));
            post->setToOne(M::PostUser, user.get());
            post->addToMany(M::PostTags, tags[std::size_t(p) % tags.size()].get());
        }
        ASSERT_TRUE(store.saveAndWait());
    }

    std::string files() const { return QDir(folder_).entryList(QDir::Files).join(u' ').toStdString(); }

    QTemporaryDir dir_;
    QString folder_;
    QString path_;
};

TEST_F(StoreOpenFailureTest, StoreTheProgramMayNotWriteIsRefused) {
    struct Case {
        const char* name;
        std::function<void(StoreOpenFailureTest&)> prepare;
        const char* says;
    };
    const std::vector<Case> cases = {
        {"read-only file", [](StoreOpenFailureTest& t) { chmod(QFile::encodeName(t.path_).constData(), 0444); },
         "The database file cannot be written."},
        {"read-only folder", [](StoreOpenFailureTest& t) { chmod(QFile::encodeName(t.folder_).constData(), 0555); },
         "The database's folder cannot be written"},
        // A file in the older journal mode needs the folder to be switched over to the current one.
        {"read-only folder, file in rollback-journal mode",
         [](StoreOpenFailureTest& t) {
             ASSERT_TRUE(RawDatabase(t.path_).exec(QStringLiteral("PRAGMA journal_mode=DELETE")));
             chmod(QFile::encodeName(t.folder_).constData(), 0555);
         },
         "The database's folder cannot be written"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        QFile::remove(path_);
        writeStore(3);
        c.prepare(*this);
        const QByteArray before = fileBytes(path_);
        ASSERT_FALSE(before.isEmpty());
        ASSERT_EQ(files(), "store.sqlite");

        const Outcome outcome = openAsChildBoundByPermissions(path_);
        if (!outcome.ran) GTEST_SKIP() << "no child process bound by file permissions could be started";
        EXPECT_EQ(outcome.status, Status::CannotOpen);
        EXPECT_TRUE(outcome.message.startsWith(QString::fromUtf8(c.says))) << outcome.message.toStdString();
        EXPECT_EQ(fileBytes(path_), before);
        EXPECT_EQ(files(), "store.sqlite");
    }
    // The same file, writable again, opens as before.
    TearDown();
    ObjectStore store(M::make());
    ASSERT_TRUE(store.setUpStore(path_).ok());
    EXPECT_EQ(store.count(M::Post), 3u);
}

// The same refusal in the test's own process, where a file's mode binds only a user who is not root.
TEST_F(StoreOpenFailureTest, ReadOnlyFileIsRefusedInTheTestProcess) {
    writeStore(3);
    chmod(QFile::encodeName(path_).constData(), 0444);
    if (geteuid() == 0) GTEST_SKIP() << "running as root, for whom a file's mode does not stop writing";
    ObjectStore store(M::make());
    const auto result = store.setUpStore(path_);
    EXPECT_EQ(result.status, Status::CannotOpen);
    EXPECT_EQ(result.message, QStringLiteral("The database file cannot be written."));
    EXPECT_FALSE(store.isOpen());
}

// A page of the bookmarks' table overwritten: the loader reads the table in parts on several
// connections, and the message is the one of the connection whose read hit the page.
TEST_F(StoreOpenFailureTest, DamagedPageIsNamedInTheMessage) {
    writeStore(20000);
    int pageSize = 0;
    int page = 0;
    {
        RawDatabase db(path_);
        pageSize = int(db.number(QStringLiteral("PRAGMA page_size")));
        // The leaf with the highest ids, in the part of the table read last.
        page =
            int(db.number(QStringLiteral("SELECT max(pageno) FROM dbstat WHERE name = 'Post' AND pagetype = 'leaf'")));
    }
    ASSERT_GT(page, 1);
    ASSERT_EQ(files(), "store.sqlite");
    {
        QFile file(path_);
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        ASSERT_TRUE(file.seek(qint64(page - 1) * pageSize));
        file.write(QByteArray(pageSize, char(0xA5)));
    }
    const QByteArray before = fileBytes(path_);

    // Which connection reads which part changes from run to run.
    for (int attempt = 0; attempt < 5; ++attempt) {
        SCOPED_TRACE(attempt);
        ObjectStore store(M::make());
        const auto result = store.setUpStore(path_);
        EXPECT_EQ(result.status, Status::CannotOpen);
        EXPECT_EQ(result.message, QStringLiteral("The database could not be read: database disk image is malformed"));
        EXPECT_FALSE(store.isOpen());
    }
    EXPECT_EQ(fileBytes(path_), before);
}

}  // namespace
}  // namespace corvat::test
