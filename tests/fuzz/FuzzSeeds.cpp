// Writes each fuzz target's first inputs, taken from the recorded answers in the fixtures:
//   corvat_fuzz_seeds <fixtures folder> <output folder>
// The output gets one folder per target, named as the target without "corvat_fuzz_".
#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QUrl>

#include <algorithm>
#include <cstdio>

using namespace Qt::StringLiterals;

namespace {

// Root of the output. main sets it before the first seed is written, because seed resolves every
// path against it.
QDir out;

// The file is named by the SHA-1 of its content, so an input met twice for one target lands in the
// same file and is stored once.
void seed(const QString& target, const QByteArray& input) {
    out.mkpath(target);
    const QString name = QString::fromLatin1(QCryptographicHash::hash(input, QCryptographicHash::Sha1).toHex());
    QFile file(out.filePath(target + QLatin1Char('/') + name));
    if (file.open(QIODevice::WriteOnly)) file.write(input);
}

// A file that does not open reads as empty, which the JSON readers below turn into empty objects
// and arrays.
QByteArray read(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The answer's body of a recorded exchange.
QByteArray recordedBody(const QString& path) {
    const QJsonObject response = QJsonDocument::fromJson(read(path)).object().value(u"response"_s).toObject();
    const QString body = response.value(u"body"_s).toString();
    // Base64 is plain ASCII, so Latin-1 loses nothing; any other body is text that JSON decoded
    // and that goes back to UTF-8 bytes.
    return response.value(u"bodyEncoding"_s).toString() == QLatin1String("base64")
               ? QByteArray::fromBase64(body.toLatin1())
               : body.toUtf8();
}

QByteArray eventUrl(const QString& url, const QString& title) {
    // Percent-encoding keeps the two values apart: an address holding "&title=" becomes
    // "%26title%3D" and cannot be taken for the real title part.
    return "corvat://add?url=" + QUrl::toPercentEncoding(url) + "&title=" + QUrl::toPercentEncoding(title);
}

// Seeds made of the bookmarks in a list of post records.
void seedFromRecords(const QJsonArray& records) {
    for (const QJsonValue& value : records) {
        const QJsonObject record = value.toObject();
        const QString href = record.value(u"href"_s).toString();
        const QString title = record.value(u"description"_s).toString();
        seed(u"event_url"_s, eventUrl(href, title));
        // The event_url target splits its input at the first zero byte into address and title.
        // '\0' is added as a single char, so it really becomes part of the array.
        seed(u"event_url"_s, href.toUtf8() + '\0' + title.toUtf8());
        seed(u"github_path"_s, href.toUtf8());
        seed(u"service_time"_s, record.value(u"time"_s).toString().toUtf8());
    }
}

// Small lists for the two post readers, which the fuzzer mutates far faster than whole answers: a
// few records alone, and a record among items of other kinds.
void seedSmallLists(const QJsonArray& records) {
    // The same list serves both readers: bare for posts_all_merge, and as the "posts" member of an
    // object for posts_get.
    const auto both = [](const QByteArray& list) {
        seed(u"posts_all_merge"_s, list);
        seed(u"posts_get"_s, "{\"date\":\"2015-02-13T06:27:59Z\",\"user\":\"u\",\"posts\":" + list + "}");
    };
    // At most four records are used, each giving two lists for two targets: ten records make 16
    // seeds, an empty array none.
    for (qsizetype k = 0; k < std::min<qsizetype>(records.size(), 4); ++k) {
        const QByteArray record = QJsonDocument(records[k].toObject()).toJson(QJsonDocument::Compact);
        both("[" + record + "]");
        // The record stands at both ends, so this list also covers a repeated record, with one
        // item of each other JSON kind between.
        both("[" + record + ",1,\"x\",null,[],{}," + record + "]");
    }
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s <fixtures folder> <output folder>\n", argv[0]);
        return 2;
    }
    const QDir fixtures(QString::fromLocal8Bit(argv[1]));
    out = QDir(QString::fromLocal8Bit(argv[2]));

    const QDir recordings(fixtures.filePath(u"service-recordings"_s));
    for (const QString& name : recordings.entryList({u"*.json"_s}, QDir::Files)) {
        const QByteArray body = recordedBody(recordings.filePath(name));
        // The name's prefix picks the reader. A "posts-update-" body falls through to
        // service_answer and further down also gives its update_time to service_time.
        if (name.startsWith(u"posts-all-"_s)) seed(u"posts_all_merge"_s, body);
        else if (name.startsWith(u"posts-get-"_s) || name.startsWith(u"posts-recent-"_s)) seed(u"posts_get"_s, body);
        else seed(u"service_answer"_s, body);
        if (name.startsWith(u"posts-get-"_s) || name.startsWith(u"posts-recent-"_s)) {
            const QJsonArray records = QJsonDocument::fromJson(body).object().value(u"posts"_s).toArray();
            seedFromRecords(records);
            seedSmallLists(records);
        }
        if (name.startsWith(u"posts-update-"_s))
            seed(u"service_time"_s, QJsonDocument::fromJson(body).object().value(u"update_time"_s).toString().toUtf8());
    }

    // Stored answers of posts/all, single records and suggestions.
    const QDir posts(fixtures.filePath(u"service-posts"_s));
    // These files are the bodies themselves, not recorded exchanges, so they are read without
    // recordedBody.
    for (const QString& name : posts.entryList({u"*.json"_s}, QDir::Files)) {
        const QByteArray body = read(posts.filePath(name));
        const QJsonDocument document = QJsonDocument::fromJson(body);
        // Tested before isArray, so that a suggestions file holding an array is not taken for a
        // list of post records.
        if (name.startsWith(u"suggested_tags"_s)) {
            seed(u"service_answer"_s, body);
        } else if (document.isArray()) {
            seed(u"posts_all_merge"_s, body);
            seed(u"posts_get"_s, "{\"date\":\"2015-02-13T06:27:59Z\",\"posts\":" + body + "}");
            seedFromRecords(document.array());
            seedSmallLists(document.array());
        } else {
            // A single record gets brackets around it, since both post readers are fed lists.
            seed(u"posts_all_merge"_s, "[" + body + "]");
            seed(u"posts_get"_s, "{\"posts\":[" + body + "]}");
            seedFromRecords(QJsonArray{document.object()});
        }
    }

    // GitHub's recorded repository answers.
    const QDir github(fixtures.filePath(u"github"_s));
    for (const QString& name : github.entryList({u"*.json"_s}, QDir::Files)) {
        for (const QJsonValue& exchange : QJsonDocument::fromJson(read(github.filePath(name))).array()) {
            const QJsonObject recorded = exchange.toObject();
            seed(u"github_repo"_s,
                 QJsonDocument(recorded.value(u"response"_s).toObject()).toJson(QJsonDocument::Compact));
            seed(u"github_path"_s, "https://github.com" + recorded.value(u"path"_s).toString().mid(6).toUtf8());
        }
    }
    return 0;
}
