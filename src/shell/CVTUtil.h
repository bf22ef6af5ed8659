#pragma once

#include <QString>

#include <optional>

namespace corvat {

// A bookmark handed in by a URL event: corvat://add?url=<escaped URL>&title=<escaped title>.
struct CVTEventURL {
    QString url;
    std::optional<QString> title;  // none when the event has no title; may be empty
};

// Small stateless services of the application shell.
class CVTUtil final {
public:
    static constexpr qsizetype kMaxEventUrlLength = 16 * 1024;
    static inline const QString kEventUrlPrefix = QStringLiteral("corvat://add?url=");
    static inline const QString kTitleMarker = QStringLiteral("&title=");

    // The clipboard's text (the CLIPBOARD selection) when it reads as a URL with a host, unchanged;
    // else nothing. Nothing, too, when the program has no GUI application.
    static std::optional<QString> urlFromPasteboard();
    // True when the text, as it stands, is a valid URL with a scheme and a host.
    static bool isUrlWithHost(const QString& text);

    // The favicon cache folder: "Corvat/cache/favicon" in the user's data folder. Neither made nor
    // checked here.
    static QString cachePath();

    // Takes a URL-event text apart. Only texts that start with kEventUrlPrefix exactly and are at
    // most kMaxEventUrlLength long are read. The title starts after the last kTitleMarker; without
    // one the whole rest is the URL. Both pieces are percent-decoded as UTF-8 ("+" stays "+").
    // A bad escape, bytes that are not UTF-8 or an empty URL give nothing.
    static std::optional<CVTEventURL> parseEventUrl(const QString& text);
    static std::optional<QString> urlFromEventUrl(const QString& text);
    static std::optional<QString> titleFromEventUrl(const QString& text);

    // Replaces every "%" and two hexadecimal digits by that byte and reads the bytes as UTF-8.
    // Nothing for a "%" without two hexadecimal digits or for bytes that are not UTF-8.
    static std::optional<QString> percentDecoded(const QString& piece);
};

}  // namespace corvat
