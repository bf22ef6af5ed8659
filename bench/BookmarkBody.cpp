/*
 * Builds a JSON array of made-up bookmarks as one byte string. The only random draws choose the
 * tags, and their generator starts from the same seed in each call, so equal arguments give equal
 * bytes. All else follows from the bookmark's index, so bodies that differ only in changedEvery
 * describe the same bookmarks and differ in title and meta alone.
 */
#include "BookmarkBody.h"

#include <QCryptographicHash>
#include <QString>

#include <cstdint>

namespace corvat::bench {

namespace {

QByteArray hexOf(const QByteArray& seed) { return QCryptographicHash::hash(seed, QCryptographicHash::Md5).toHex(); }

// Deterministic pseudo-random numbers, the same on every run.
struct Random {
    // Must not start at zero: shifts and xors of zero give zero for ever.
    std::uint64_t state;
    std::uint64_t next() {
        state ^= state << 13;
        state ^= state >> 7;
        state ^= state << 17;
        return state;
    }
};

const char* const kWords[] = {"rust",    "design", "systems", "notes", "history", "guide",   "python", "database",
                              "reading", "music",  "linux",   "paper", "kernel",  "recipes", "travel", "typography"};

}  // namespace

QByteArray makeAllPostsBody(int count, int tagCount, int changedEvery) {
    Random random{0x9E3779B97F4A7C15ull};
    QByteArray body;
    body.reserve(qsizetype(count) * 360);
    body += '[';
    for (int n = 0; n < count; ++n) {
        const bool changed = changedEvery > 0 && n % changedEvery == 0;
        const QByteArray number = QByteArray::number(n);
        QByteArray tags;
        const int tagsHere = 2 + (random.next() % 5 < 3 ? 1 : 0);  // 2 or 3, 2.6 on average
        for (int t = 0; t < tagsHere; ++t) {
            // Squaring a uniform draw favours the low tag numbers: a few tags carry many bookmarks.
            const double u = double(random.next() % 1000000) / 1000000.0;
            // u stays below 1, so tag stays below tagCount; with 10000 tags a draw of 0.5 gives
            // 2500, so half of the draws land in the lowest quarter.
            const int tag = int(u * u * tagCount);
            if (t) tags += ' ';
            // The number fixes the word, so a number has one name only: 9999 % 16 is 15, giving
            // typography-9999.
            tags += QByteArray(kWords[tag % 16]) + "-" + QByteArray::number(tag);
        }
        const char* word = kWords[n % 16];
        body += n ? ",\n" : "\n";
        body += "{\"href\":\"https:\\/\\/www.example" + QByteArray::number(n % 997) + ".com\\/" + word + "\\/" +
                number + "\\/on-" + word + "\",";
        body += "\"description\":\"" + QByteArray(changed ? "Changed: " : "") + "A title about " + word + " number " +
                number + "\",";
        body += "\"extended\":\"Notes kept for later reading, " + number + "\",";
        body += "\"meta\":\"" + hexOf("meta" + number + (changed ? "changed" : "")) + "\",";
        body += "\"hash\":\"" + hexOf("hash" + number) + "\",";
        body += "\"time\":\"2015-" + QByteArray::number(10 + n % 3) + "-1" + QByteArray::number(n % 10) + "T0" +
                QByteArray::number(n % 10) + ":2" + QByteArray::number(n % 10) + ":00Z\",";
        body += QByteArray("\"shared\":\"") + (n % 3 ? "no" : "yes") + "\",\"toread\":\"" + (n % 5 ? "no" : "yes") +
                "\",\"tags\":\"" + tags + "\"}";
    }
    body += "\n]\t";
    return body;
}

// Main fills this before the benchmarks are registered, since an empty body selects the default
// sizes.
QByteArray& bodyFromCommandLine() {
    static QByteArray body;
    return body;
}

}  // namespace corvat::bench
