// The corvat: URL event. Any text is taken apart without harm; any address and title encoded into
// an event (as a page's script encodes them) read back unchanged, and so does an event that was
// read once and encoded anew.
#include "FuzzStore.h"

#include "shell/CVTUtil.h"

#include <QUrl>

#include <algorithm>

using namespace corvat;

namespace {

QString encoded(const QString& url, const std::optional<QString>& title) {
    // encodeURIComponent's set: letters, digits and -_.!~*'() stay, everything else is escaped.
    const QByteArray kept = "!*'()";
    QString event = CVTUtil::kEventUrlPrefix + QString::fromLatin1(QUrl::toPercentEncoding(url, kept));
    if (title) event += CVTUtil::kTitleMarker + QString::fromLatin1(QUrl::toPercentEncoding(*title, kept));
    return event;
}

void checkReadsBack(const QString& url, const std::optional<QString>& title) {
    const QString event = encoded(url, title);
    const auto read = CVTUtil::parseEventUrl(event);
    if (event.size() > CVTUtil::kMaxEventUrlLength || url.isEmpty()) {
        fuzz::check(!read, "a too long event or one without an address is dropped");
        return;
    }
    fuzz::check(read.has_value(), "an encoded event reads");
    fuzz::check(read->url == url, "the address reads back unchanged");
    fuzz::check(read->title.has_value() == title.has_value(), "a title is there exactly when one was encoded");
    if (title) fuzz::check(*read->title == *title, "the title reads back unchanged");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const char* text = reinterpret_cast<const char*>(data);
    if (const auto event = CVTUtil::parseEventUrl(QString::fromUtf8(text, qsizetype(size)))) {
        fuzz::check(!event->url.isEmpty(), "an event read has an address");
        checkReadsBack(event->url, event->title);
    }
    // Address, then (after a zero byte) the title.
    const std::uint8_t* zero = std::find(data, data + size, std::uint8_t(0));
    const QString url = QString::fromUtf8(text, qsizetype(zero - data));
    std::optional<QString> title;
    if (zero != data + size)
        title = QString::fromUtf8(reinterpret_cast<const char*>(zero + 1), qsizetype(data + size - zero - 1));
    checkReadsBack(url, title);
    return 0;
}
