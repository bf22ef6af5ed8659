/*
 * Finds, adds and removes the desktop entries that start the program at login. A query lists the
 * folder's entries, parses each one's main group and keeps those whose Exec line leads to the
 * program's path. The toggle is built on the same query: with no match it writes a new entry under
 * a free name, otherwise it deletes all matches. An added entry must therefore carry an Exec line
 * that the query recognises, or the next toggle would add another.
 */
#include "platform/MEVLaunchUtil.h"

#include "platform/DesktopEntryExec.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QSaveFile>

namespace corvat {

namespace {

const QString kGroup = QStringLiteral("[Desktop Entry]");

// The keys of an entry's main group, values as written (still string-escaped). Desktop entries
// are read by hand: QSettings would take their escapes and lists for its own.
QHash<QString, QString> mainGroup(const QString& path) {
    // A file that cannot be opened gives no keys, so it has no Exec and is not taken for the
    // program's item.
    QHash<QString, QString> keys;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return keys;
    bool inGroup = false;
    for (const QByteArray& rawLine : file.readAll().split('\n')) {
        const QString line = QString::fromUtf8(rawLine).trimmed();
        if (line.isEmpty() || line.startsWith(u'#')) continue;
        if (line.startsWith(u'[')) {
            // Any other group header ends the main group, so an Exec line under a desktop action
            // is not mistaken for the entry's own.
            inGroup = line == kGroup;
            continue;
        }
        const qsizetype equals = line.indexOf(u'=');
        // A line without "=" gives -1 and one with an empty key gives 0; both are skipped. The
        // split is at the first "=", so "Exec=env A=1" keeps "env A=1" as its value.
        if (!inGroup || equals <= 0) continue;
        const QString key = line.left(equals).trimmed();
        // The first of a repeated key counts.
        if (!keys.contains(key)) keys.insert(key, line.mid(equals + 1).trimmed());
    }
    return keys;
}

bool samePath(const QString& a, const QString& b) {
    if (a == b) return true;
    // Resolving both paths lets an entry that names the program through a symbolic link match. A
    // path that does not exist resolves to an empty string, and without the check for that two
    // different missing files would count as the same.
    const QString canonicalA = QFileInfo(a).canonicalFilePath();
    return !canonicalA.isEmpty() && canonicalA == QFileInfo(b).canonicalFilePath();
}

bool isProgramsItem(const QString& entryPath, const QString& programPath) {
    const QHash<QString, QString> keys = mainGroup(entryPath);
    if (keys.value(QStringLiteral("Hidden")) == QLatin1String("true")) return false;
    const auto exec = keys.find(QStringLiteral("Exec"));
    if (exec == keys.end()) return false;
    const std::optional<QStringList> arguments = DesktopEntryExec::arguments(*exec);
    // An Exec value that cannot be parsed, or holds no argument, makes the entry someone else's,
    // so the toggle leaves it alone.
    return arguments && !arguments->isEmpty() && samePath(arguments->first(), programPath);
}

}  // namespace

MEVLaunchUtil::Location MEVLaunchUtil::programLocation() {
    QString config = qEnvironmentVariable("XDG_CONFIG_HOME");
    // The rules ask for an absolute path; anything else stands for the default.
    if (config.isEmpty() || QDir::isRelativePath(config)) config = QDir::homePath() + QStringLiteral("/.config");
    return {QCoreApplication::applicationFilePath(), config + QStringLiteral("/autostart")};
}

QStringList MEVLaunchUtil::itemsInLoginItems(const Location& location) {
    QStringList items;
    const QDir folder(location.autostartFolder);
    const QStringList entries =
        folder.entryList({QStringLiteral("*.desktop")}, QDir::Files | QDir::Readable | QDir::Hidden, QDir::Name);
    for (const QString& name : entries) {
        const QString path = folder.filePath(name);
        if (isProgramsItem(path, location.programPath)) items.append(path);
    }
    return items;
}

std::optional<QString> MEVLaunchUtil::itemRefInLoginItems(const Location& location) {
    const QStringList items = itemsInLoginItems(location);
    if (items.isEmpty()) return std::nullopt;
    return items.first();
}

bool MEVLaunchUtil::isLaunchAtStartup(const Location& location) { return itemRefInLoginItems(location).has_value(); }

MEVLaunchUtil::Outcome MEVLaunchUtil::toggleLaunchAtStartup(const Location& location) {
    const QStringList items = itemsInLoginItems(location);
    if (items.isEmpty()) return addItem(location);
    // Every item goes: one left behind would still launch the program.
    Outcome outcome;
    for (const QString& item : items) {
        QFile file(item);
        // A failed removal does not stop the loop, so the remaining items are still tried; the
        // outcome describes the last failure.
        if (!file.remove()) outcome = {Failure::NotRemoved, item + QStringLiteral(": ") + file.errorString()};
    }
    return outcome;
}

std::optional<QByteArray> MEVLaunchUtil::entryText(const Location& location) {
    const std::optional<QString> exec = DesktopEntryExec::execValue({location.programPath});
    // A control character such as a newline in the name would break up the entry's lines, so no
    // text is made at all.
    if (!exec || DesktopEntryExec::hasControlCharacter(location.name)) return std::nullopt;
    const QString text = kGroup + QStringLiteral("\nType=Application\nName=") +
                         DesktopEntryExec::escapeString(location.name) + QStringLiteral("\nExec=") + *exec +
                         QStringLiteral("\nTerminal=false\nX-GNOME-Autostart-enabled=true\n");
    return text.toUtf8();
}

MEVLaunchUtil::Outcome MEVLaunchUtil::addItem(const Location& location) {
    const std::optional<QByteArray> text = entryText(location);
    if (!text) return {Failure::PathRefused, location.programPath};
    QDir folder(location.autostartFolder);
    if (!folder.mkpath(QStringLiteral("."))) return {Failure::FolderNotMade, location.autostartFolder};

    // A free name: an entry there may be another copy's, or one the user switched off.
    QString path = folder.filePath(QStringLiteral("corvat.desktop"));
    // exists() follows links and is false for a dangling one, hence the separate link test. With
    // "corvat.desktop" and "corvat-2.desktop" taken, the loop ends at "corvat-3.desktop".
    for (int n = 2; QFileInfo::exists(path) || QFileInfo(path).isSymLink(); ++n)
        path = folder.filePath(QStringLiteral("corvat-%1.desktop").arg(n));

    // QSaveFile writes to a temporary file that takes the final name only at commit(), so a
    // failure on the way leaves no half-written entry to be run at login.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(*text) != text->size() || !file.commit())
        return {Failure::NotWritten, path + QStringLiteral(": ") + file.errorString()};
    return {};
}

}  // namespace corvat
