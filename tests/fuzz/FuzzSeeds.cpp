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

#include <cstdio>

namespace {

QDir out;

void seed(const QString& target, const QByteArray& input) {
    out.mkpath(target);
    const QString name = QString::fromLatin1(QCryptographicHash::hash(input, QCryptographicHash::Sha1).toHex());
    QFile file(out.filePath(target + QLatin1Char('/') + name));
    if (file.open(QIODevice::WriteOnly)) file.write(input);
}

QByteArray read(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The answer's body of a recorded exchange.
QByteArray recordedBody(const QString& path) {
    const QJsonObject response = QJsonDocument::fromJson(read(path)).object().value("response").toObject();
    const QString body = response.value("body").toString();
    return response.value("bodyEncoding").toString() == QLatin1String("base64") ? QByteArray::fromBase64(body.toLatin1())
                                                                                : body.toUtf8();
}

QByteArray eventUrl(const QString& url, const QString& title) {
    return "corvat://add?url=" + QUrl::toPercentEncoding(url) + "&title=" + QUrl::toPercentEncoding(title);
}

// Seeds made of the bookmarks in a list of post records.
void seedFromRecords(const QJsonArray& records) {
    for (const QJsonValue& value : records) {
        const QJsonObject record = value.toObject();
        const QString href = record.value("href").toString();
        const QString title = record.value("description").toString();
        seed("event_url", eventUrl(href, title));
        seed("event_url", href.toUtf8() + '\0' + title.toUtf8());
        seed("github_path", href.toUtf8());
        seed("service_time", record.value("time").toString().toUtf8());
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

    const QDir recordings(fixtures.filePath("service-recordings"));
    for (const QString& name : recordings.entryList({"*.json"}, QDir::Files)) {
        const QByteArray body = recordedBody(recordings.filePath(name));
        if (name.startsWith("posts-all-")) seed("posts_all_merge", body);
        else if (name.startsWith("posts-get-") || name.startsWith("posts-recent-")) seed("posts_get", body);
        else seed("service_answer", body);
        if (name.startsWith("posts-get-") || name.startsWith("posts-recent-"))
            seedFromRecords(QJsonDocument::fromJson(body).object().value("posts").toArray());
        if (name.startsWith("posts-update-"))
            seed("service_time", QJsonDocument::fromJson(body).object().value("update_time").toString().toUtf8());
    }

    // Stored answers of posts/all, single records and suggestions.
    const QDir posts(fixtures.filePath("service-posts"));
    for (const QString& name : posts.entryList({"*.json"}, QDir::Files)) {
        const QByteArray body = read(posts.filePath(name));
        const QJsonDocument document = QJsonDocument::fromJson(body);
        if (name.startsWith("suggested_tags")) {
            seed("service_answer", body);
        } else if (document.isArray()) {
            seed("posts_all_merge", body);
            seed("posts_get", "{\"date\":\"2015-02-13T06:27:59Z\",\"posts\":" + body + "}");
            seedFromRecords(document.array());
        } else {
            seed("posts_all_merge", "[" + body + "]");
            seed("posts_get", "{\"posts\":[" + body + "]}");
            seedFromRecords(QJsonArray{document.object()});
        }
    }

    // GitHub's recorded repository answers.
    const QDir github(fixtures.filePath("github"));
    for (const QString& name : github.entryList({"*.json"}, QDir::Files)) {
        for (const QJsonValue& exchange : QJsonDocument::fromJson(read(github.filePath(name))).array()) {
            const QJsonObject recorded = exchange.toObject();
            seed("github_repo", QJsonDocument(recorded.value("response").toObject()).toJson(QJsonDocument::Compact));
            seed("github_path", "https://github.com" + recorded.value("path").toString().mid(6).toUtf8());
        }
    }
    return 0;
}
