// The helper of bench/scale:
//
//   corvat_scale_tool body COUNT RECORDED OUT   a posts/all answer of COUNT bookmarks made from the
//                                               recorded answer RECORDED, written to OUT
//   corvat_scale_tool floor ANSWER              the floor of a first sync of ANSWER, in ms:
//                                               "parse_ms insert_ms", each the median of five runs
//
// The bookmarks of the made answer are the recorded ones over and over, each with a hash, change
// signature and address of its own, and their tags spread over about 10,000 distinct tags.

#include "Floor.h"

#include "store/PostRecord.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>
#include <QTemporaryDir>

#include <sqlite3.h>

#include <algorithm>
#include <cstdio>
#include <vector>

using namespace corvat;

namespace {

constexpr int kTags = 10000;
constexpr int kRuns = 5;
const char* const kKeys[] = {"href", "description", "extended", "meta", "hash", "time", "shared", "toread", "tags"};

QByteArray md5(const QByteArray& seed) { return QCryptographicHash::hash(seed, QCryptographicHash::Md5).toHex(); }

int makeBody(int count, const QString& recordedPath, const QString& outPath) {
    QFile recorded(recordedPath);
    if (!recorded.open(QIODevice::ReadOnly)) return 2;
    const QJsonArray records = QJsonDocument::fromJson(recorded.readAll()).array();
    if (records.isEmpty()) return 2;
    QSet<QString> distinct;
    for (const auto& record : records) {
        for (const QString& tag :
             record.toObject().value(QStringLiteral("tags")).toString().split(QLatin1Char(' '), Qt::SkipEmptyParts))
            distinct.insert(tag);
    }
    // Each recorded tag becomes `rounds` tags, so that the answer holds about kTags in all.
    const int rounds = std::max(1, int(kTags / std::max<qsizetype>(distinct.size(), 1)));
    QFile out(outPath);
    if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate)) return 2;
    out.write("[");
    for (int n = 0; n < count; ++n) {
        QJsonObject record = records[n % records.size()].toObject();
        const QByteArray number = QByteArray::number(n);
        const QString href = record.value(QStringLiteral("href")).toString();
        const QString mark = href.contains(QLatin1Char('#')) ? QStringLiteral("-") : QStringLiteral("#");
        record.insert(QStringLiteral("href"), QString(href + mark + QString::fromLatin1(number)));
        record.insert(QStringLiteral("hash"), QString::fromLatin1(md5("hash" + number)));
        record.insert(QStringLiteral("meta"), QString::fromLatin1(md5("meta" + number)));
        QStringList tags;
        int place = 0;
        for (const QString& tag :
             record.value(QStringLiteral("tags")).toString().split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
            const int round =
                int((std::uint64_t(n) * 2654435761u + std::uint64_t(place++) * 40503u) % unsigned(rounds));
            tags << QString(tag + QLatin1Char('.') + QString::number(round));
        }
        record.insert(QStringLiteral("tags"), tags.join(QLatin1Char(' ')));
        // In the service's order of keys; the service writes its slashes escaped, and a slash
        // stands only inside a text.
        QByteArray line = "{";
        for (const char* key : kKeys) {
            const QString name = QString::fromLatin1(key);
            if (!record.contains(name)) continue;
            const QByteArray value = QJsonDocument(QJsonArray{record.value(name)}).toJson(QJsonDocument::Compact);
            if (line.size() > 1) line += ',';
            line += '"' + QByteArray(key) + "\":" + value.mid(1, value.size() - 2);
        }
        line += '}';
        line.replace("/", "\\/");
        out.write(n ? ",\n" : "");
        out.write(line);
    }
    out.write("]\n");
    return out.flush() ? 0 : 2;
}

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

int measureFloor(const QString& answerPath) {
    QFile file(answerPath);
    if (!file.open(QIODevice::ReadOnly)) return 2;
    const QByteArray answer = file.readAll();
    std::vector<double> parse, insert;
    simdjson::ondemand::parser parser;
    for (int run = 0; run < kRuns; ++run) {
        QElapsedTimer timer;
        timer.start();
        const std::size_t total = bench::parseAlone(parser, answer);
        parse.push_back(double(timer.nsecsElapsed()) / 1e6);
        if (total == 0) return 1;
    }
    PostRecordList records;
    if (records.parse(answer) != PostRecordList::Status::Ok) return 1;
    const bench::FloorRows rows = bench::rowsOf(records);
    for (int run = 0; run < kRuns; ++run) {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("Corvat.sqlite"));
        bench::makeEmptyStore(path);
        sqlite3* db = bench::openLikeStore(path);
        QElapsedTimer timer;
        timer.start();
        bench::insertAlone(db, records, rows);
        insert.push_back(double(timer.nsecsElapsed()) / 1e6);
        sqlite3_close(db);
    }
    std::printf("%.0f %.0f\n", median(parse), median(insert));
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QStringList arguments = app.arguments();
    if (arguments.size() == 5 && arguments[1] == u"body")
        return makeBody(arguments[2].toInt(), arguments[3], arguments[4]);
    if (arguments.size() == 3 && arguments[1] == u"floor") return measureFloor(arguments[2]);
    std::fprintf(stderr, "usage: corvat_scale_tool body COUNT RECORDED OUT | floor ANSWER\n");
    return 2;
}
