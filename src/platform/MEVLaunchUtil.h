#pragma once

#include <QString>
#include <QStringList>

#include <optional>

namespace corvat {

// Launch at login through the XDG autostart folder. The program's item is a desktop entry there
// whose first Exec argument, unquoted, is the program's path and that is not Hidden=true; entries
// of other copies of the program (at other paths) are never touched. Keeps no state: every call
// reads the folder anew.
class MEVLaunchUtil {
public:
    // Which program, and which autostart folder.
    struct Location {
        QString programPath;
        QString autostartFolder;
        QString name = QStringLiteral("Corvat");
    };
    // This program, and $XDG_CONFIG_HOME/autostart (~/.config/autostart without it).
    static Location programLocation();

    enum class Failure {
        None,
        // The program's path holds a control character, which an Exec line cannot carry.
        PathRefused,
        // The folder could not be made, or an entry could not be written or removed.
        FolderNotMade,
        NotWritten,
        NotRemoved,
    };
    struct Outcome {
        Failure failure = Failure::None;
        QString detail;  // the file and the system's reason, when there is one
        bool ok() const { return failure == Failure::None; }
    };

    static bool isLaunchAtStartup(const Location& location = programLocation());
    // Removes every item of the program when there is one, else adds one, in a file of its own
    // ("corvat.desktop", else "corvat-2.desktop", ...) written whole.
    static Outcome toggleLaunchAtStartup(const Location& location = programLocation());
    // The program's first item (the entry file's path), in file-name order, or nothing.
    static std::optional<QString> itemRefInLoginItems(const Location& location = programLocation());
    // Every item of the program, in file-name order.
    static QStringList itemsInLoginItems(const Location& location = programLocation());

    // The text of the entry that launches the program; nothing when its path is refused.
    static std::optional<QByteArray> entryText(const Location& location);

private:
    static Outcome addItem(const Location& location);
};

}  // namespace corvat
