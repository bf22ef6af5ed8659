/*
 * Checks whether text is a usable URL, takes URL-event texts apart and names the favicon cache
 * folder, without keeping any state. An event text is split at its markers first and each piece is
 * decoded afterwards, so escaped characters cannot act as markers. The two single-value readers
 * each parse the whole text again; a caller who wants both values does better with parseEventUrl.
 */
#include "shell/CVTUtil.h"

#include <QClipboard>
#include <QDir>
#include <QGuiApplication>
#include <QStandardPaths>
#include <QStringDecoder>
#include <QUrl>

namespace corvat {

namespace {

// Gives 0 to 15, or -1 for anything but an ASCII hexadecimal digit; "B" gives 66 - 65 + 10 = 11.
int hexValue(QChar c) {
    const char16_t u = c.unicode();
    if (u >= u'0' && u <= u'9') return u - u'0';
    if (u >= u'a' && u <= u'f') return u - u'a' + 10;
    if (u >= u'A' && u <= u'F') return u - u'A' + 10;
    return -1;
}

}  // namespace

std::optional<QString> CVTUtil::urlFromPasteboard() {
    // The cast gives null both without an application and with a console-only one; the clipboard
    // needs a QGuiApplication.
    if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance())) return std::nullopt;
    const QString text = QGuiApplication::clipboard()->text(QClipboard::Clipboard);
    if (!isUrlWithHost(text)) return std::nullopt;
    return text;
}

bool CVTUtil::isUrlWithHost(const QString& text) {
    if (text.isEmpty()) return false;
    const QUrl url(text, QUrl::StrictMode);
    // All three tests count: "mailto:name" has a scheme but no host, and "example/page" is a valid
    // relative URL with neither.
    return url.isValid() && !url.scheme().isEmpty() && !url.host().isEmpty();
}

QString CVTUtil::cachePath() {
    return QDir(QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation))
        .filePath(QStringLiteral("Corvat/cache/favicon"));
}

std::optional<QString> CVTUtil::percentDecoded(const QString& piece) {
    // Bytes are gathered first and decoded together, because one character may span several
    // escapes: "%C3%A9" is two bytes but the single letter "é".
    QByteArray bytes;
    bytes.reserve(piece.size());
    for (qsizetype i = 0; i < piece.size(); ++i) {
        if (piece[i] != u'%') {
            // Runs of unescaped text are kept as they are.
            qsizetype end = i;
            while (end < piece.size() && piece[end] != u'%') ++end;
            bytes += QStringView(piece).mid(i, end - i).toUtf8();
            // Steps back by one because the loop adds one: in "ab%41" the run ends at 2, i becomes
            // 1, and the next round starts on the "%" at 2.
            i = end - 1;
            continue;
        }
        // Two characters must follow: "%4" has size 2, and 0 + 2 is not below it, so it is
        // refused; "%41" passes.
        if (i + 2 >= piece.size()) return std::nullopt;
        const int high = hexValue(piece[i + 1]);
        const int low = hexValue(piece[i + 2]);
        if (high < 0 || low < 0) return std::nullopt;
        bytes += char(high * 16 + low);
        i += 2;
    }
    // A leading byte-order mark is part of the text, not a signature to drop.
    QStringDecoder decoder(QStringDecoder::Utf8,
                           QStringDecoder::Flag::Stateless | QStringDecoder::Flag::ConvertInitialBom);
    // The conversion to QString is what runs the decoder, so hasError can only be asked after it.
    QString text = decoder(bytes);
    if (decoder.hasError()) return std::nullopt;
    return text;
}

std::optional<CVTEventURL> CVTUtil::parseEventUrl(const QString& text) {
    if (text.size() > kMaxEventUrlLength || !text.startsWith(kEventUrlPrefix)) return std::nullopt;
    const QString rest = text.mid(kEventUrlPrefix.size());
    // The last marker wins, so an unescaped one inside the URL stays there:
    // "x?a=1&title=A&title=B" gives the URL "x?a=1&title=A" and the title "B".
    const qsizetype marker = rest.lastIndexOf(kTitleMarker);
    const QString urlPiece = marker < 0 ? rest : rest.left(marker);
    std::optional<QString> url = percentDecoded(urlPiece);
    if (!url || url->isEmpty()) return std::nullopt;
    CVTEventURL event{*url, std::nullopt};
    if (marker >= 0) {
        event.title = percentDecoded(rest.mid(marker + kTitleMarker.size()));
        // A title that cannot be decoded voids the whole event, while a marker with nothing after
        // it gives an empty title.
        if (!event.title) return std::nullopt;
    }
    return event;
}

std::optional<QString> CVTUtil::urlFromEventUrl(const QString& text) {
    const std::optional<CVTEventURL> event = parseEventUrl(text);
    if (!event) return std::nullopt;
    return event->url;
}

std::optional<QString> CVTUtil::titleFromEventUrl(const QString& text) {
    const std::optional<CVTEventURL> event = parseEventUrl(text);
    // Nothing is returned both for an unreadable event and for one without a title; only
    // parseEventUrl tells the two apart.
    if (!event) return std::nullopt;
    return event->title;
}

}  // namespace corvat
