#include "shell/MainMenu.h"

#include "platform/StringTable.h"

#include <QAction>
#include <QDesktopServices>
#include <QKeySequence>
#include <QMenu>

namespace corvat {

MainMenu::MainMenu(Commands commands, QObject* parent)
    : QObject(parent), commands_(std::move(commands)), menu_(new QMenu(QStringLiteral("Corvat"))) {
    if (!commands_.openUrl) commands_.openUrl = [](const QUrl& url) { QDesktopServices::openUrl(url); };
    addCommand(StringTable::text("Menu_About"), [this] {
        if (commands_.about) commands_.about();
    });
    menu_->addSeparator();
    QAction* preference = addCommand(StringTable::text("Menu_Preference"), [this] {
        if (commands_.preference) commands_.preference();
    });
    // Ctrl-comma in any of the program's windows, not only in the one that shows the menu.
    preference->setShortcut(kPreferenceShortcut);
    preference->setShortcutContext(Qt::ApplicationShortcut);
    menu_->addSeparator();
    // The outcome of opening a page is not looked at.
    addCommand(StringTable::text("Menu_Website"), [this] { commands_.openUrl(kWebsite); });
    addCommand(StringTable::text("Menu_Facebook"), [this] { commands_.openUrl(kFacebook); });
    addCommand(StringTable::text("Menu_Twitter"), [this] { commands_.openUrl(kTwitter); });
    addCommand(StringTable::text("Menu_Weibo"), [this] { commands_.openUrl(kWeibo); });
    menu_->addSeparator();
    addCommand(StringTable::text("Menu_Feedback"), [this] { commands_.openUrl(kFeedback); });
}

MainMenu::~MainMenu() { delete menu_; }

QAction* MainMenu::addCommand(const QString& title, std::function<void()> command) {
    QAction* action = menu_->addAction(title);
    connect(action, &QAction::triggered, this, std::move(command));
    return action;
}

}  // namespace corvat
