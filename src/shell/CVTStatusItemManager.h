#pragma once

#include <QObject>
#include <QString>

#include <functional>

class QAction;
class QMenu;
class QSystemTrayIcon;

namespace corvat {

enum CVTStatusItemMode : unsigned { CVTStatusItemModeLoggedOut = 0, CVTStatusItemModeLoggedIn = 1 };

// The program's icon in the system tray and its menu: open the proper window (only while the
// Dock icon is hidden), add a bookmark, preferences, quit. While signed out only Quit shows.
class CVTStatusItemManager final : public QObject {
    Q_OBJECT
public:
    struct Actions {
        std::function<void()> openCorvat;
        std::function<void()> addBookmark;
        std::function<void()> showPreference;
        std::function<void()> quit;
    };

    explicit CVTStatusItemManager(Actions actions, QObject* parent = nullptr);
    ~CVTStatusItemManager() override;

    // Builds the menu anew from the Dock-icon setting and applies the current mode to it.
    void updateStatusItemMenu();
    void setMode(CVTStatusItemMode mode);
    CVTStatusItemMode mode() const { return mode_; }

    QMenu* statusMenu() const { return statusMenu_; }
    QSystemTrayIcon* statusItem() const { return statusItem_; }
    QAction* quitAction() const { return quitAction_; }

    // A message from the tray icon, for when no notification server is there.
    void showMessage(const QString& title, const QString& text);

private:
    void changeStatusMenuItemStatusWithMode(CVTStatusItemMode mode);
    QAction* addEntry(const QString& title, const std::function<void()>& action);

    Actions actions_;
    CVTStatusItemMode mode_ = CVTStatusItemModeLoggedOut;
    QMenu* statusMenu_ = nullptr;
    QSystemTrayIcon* statusItem_ = nullptr;
    QAction* quitAction_ = nullptr;
};

}  // namespace corvat
