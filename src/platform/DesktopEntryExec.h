#pragma once

#include <QString>
#include <QStringList>

#include <optional>

namespace corvat {

// The Exec key of a desktop entry file, by the Desktop Entry rules: an argument holding a reserved
// character is put in double quotes with `"`, `` ` ``, `$` and `\` escaped; the value then gets the
// format's string escaping, and a literal `%` is written `%%`.
class DesktopEntryExec {
public:
    // The value to write after "Exec=" for the program and its arguments; nothing when an argument
    // holds a control character, which an entry cannot carry.
    static std::optional<QString> execValue(const QStringList& arguments);
    // One argument, quoted when it needs it (field codes are not doubled here).
    static QString quoteArgument(const QString& argument);
    // The arguments of a value read after "Exec=", with the string escaping, the quoting and `%%`
    // undone; field codes such as %u stay as they are. Nothing when a quote is left open.
    static std::optional<QStringList> arguments(const QString& value);

    static bool hasControlCharacter(const QString& text);
    // The string escaping of the format (\s \n \t \r \\), both ways.
    static QString escapeString(const QString& text);
    static QString unescapeString(const QString& text);
};

}  // namespace corvat
