/*
 * Puts an icon with a menu into the system tray and turns chosen entries into calls of the
 * callbacks handed in. The menu is rebuilt whole from the stored Dock-icon setting, and a rebuild
 * ends by applying the remembered mode, so what is visible survives it. Nothing here watches the
 * setting: whoever changes it has to call updateStatusItemMenu afterwards.
 */
#include "shell/CVTStatusItemManager.h"

#include "store/CVTDefaults.h"

#include "platform/StringTable.h"

#include <QAction>
#include <QCursor>
#include <QFont>
#include <QMenu>
#include <QPainter>
#include <QPixmap>
#include <QSystemTrayIcon>

namespace corvat {

namespace {

// The product name's initial, drawn into the icon.
QIcon letterIcon() {
    QPixmap pixmap(44, 44);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::TextAntialiasing);
    QFont font;
    font.setPixelSize(36);
    font.setBold(true);
    painter.setFont(font);
    painter.setPen(Qt::black);
    painter.drawText(pixmap.rect(), Qt::AlignCenter, QStringLiteral("C"));
    // The painter has to finish before the pixmap it draws on is handed to the icon.
    painter.end();
    return QIcon(pixmap);
}

}  // namespace

CVTStatusItemManager::CVTStatusItemManager(Actions actions, QObject* parent)
    : QObject(parent), actions_(std::move(actions)) {
    // Has no parent, since a menu takes only a widget as one, and the tray icon does not own its
    // context menu either; the destructor deletes it.
    statusMenu_ = new QMenu;
    statusItem_ = new QSystemTrayIcon(letterIcon(), this);
    statusItem_->setToolTip(QStringLiteral("Corvat"));
    statusItem_->setContextMenu(statusMenu_);
    // A left click opens the menu too, as the right click does.
    connect(statusItem_, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason reason) {
        if (reason == QSystemTrayIcon::Trigger) statusMenu_->popup(QCursor::pos());
    });
    updateStatusItemMenu();
    statusItem_->show();
}

CVTStatusItemManager::~CVTStatusItemManager() {
    // The icon is a child of this object and is destroyed only after this body has run, so it must
    // let go of the menu before the menu is deleted.
    statusItem_->setContextMenu(nullptr);
    delete statusMenu_;
}

QAction* CVTStatusItemManager::addEntry(const QString& title, const std::function<void()>& action) {
    QAction* entry = statusMenu_->addAction(title);
    // The entry keeps its own copy of the callback; an empty one makes the click do nothing, where
    // calling it would throw.
    connect(entry, &QAction::triggered, this, [action] {
        if (action) action();
    });
    return entry;
}

void CVTStatusItemManager::updateStatusItemMenu() {
    // Clearing deletes the old entries along with their connections, so quitAction_ points to
    // nothing valid until it is set again below.
    statusMenu_->clear();
    if (CVTDefaults::suite()->boolForKey(KCVTDefaultsHideDockIcon)) {
        addEntry(StringTable::text("Menu_Open_Corvat"), actions_.openCorvat);
        statusMenu_->addSeparator();
    }
    addEntry(StringTable::text("Menu_Add_Post"), actions_.addBookmark);
    statusMenu_->addSeparator();
    QAction* preferences = addEntry(StringTable::text("Menu_Preference"), actions_.showPreference);
    preferences->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Comma));
    statusMenu_->addSeparator();
    quitAction_ = addEntry(StringTable::text("Menu_Quit"), actions_.quit);
    // New entries start out visible, so the mode is applied again; this needs the new quitAction_,
    // the one entry that the mode leaves alone.
    setMode(mode_);
}

void CVTStatusItemManager::setMode(CVTStatusItemMode mode) {
    mode_ = mode;
    changeStatusMenuItemStatusWithMode(mode);
}

void CVTStatusItemManager::changeStatusMenuItemStatusWithMode(CVTStatusItemMode mode) {
    const bool visible = mode == CVTStatusItemModeLoggedIn;
    // Separators are actions too and are hidden with the rest, so no stray line stands above Quit
    // while signed out.
    for (QAction* entry : statusMenu_->actions()) {
        if (entry == quitAction_) continue;
        entry->setVisible(visible);
    }
}

void CVTStatusItemManager::showMessage(const QString& title, const QString& text) {
    statusItem_->showMessage(title, text);
}

}  // namespace corvat
