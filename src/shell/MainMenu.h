#pragma once

#include <QKeyCombination>
#include <QObject>
#include <QUrl>

#include <functional>

class QAction;
class QMenu;

namespace corvat {

// The program's main menu: About, Preferences, the maker's four web pages and Feedback. Linux
// has no global menu bar; the list window shows this menu.
class MainMenu final : public QObject {
    Q_OBJECT
public:
    static inline const QUrl kWebsite{QStringLiteral("https://corvat.app/")};
    static inline const QUrl kFacebook{QStringLiteral("https://www.facebook.com/corvatapp")};
    static inline const QUrl kTwitter{QStringLiteral("https://twitter.com/corvatapp")};
    static inline const QUrl kWeibo{QStringLiteral("https://weibo.com/corvatapp")};
    static inline const QUrl kFeedback{QStringLiteral("https://corvat.app/feedback")};
    static constexpr QKeyCombination kPreferenceShortcut{Qt::ControlModifier, Qt::Key_Comma};

    struct Commands {
        std::function<void()> about;
        std::function<void()> preference;
        std::function<void(const QUrl& url)> openUrl;  // default: the desktop's browser
    };

    explicit MainMenu(Commands commands, QObject* parent = nullptr);
    ~MainMenu() override;

    QMenu* menu() const { return menu_; }

private:
    QAction* addCommand(const QString& title, std::function<void()> command);

    Commands commands_;
    QMenu* menu_;
};

}  // namespace corvat
