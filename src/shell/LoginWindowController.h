#pragma once

#include "platform/KeychainStore.h"

#include "windows/LoginWindow.h"

#include <QObject>
#include <QPoint>
#include <QRect>
#include <QString>

#include <functional>
#include <memory>

class QLabel;
class QLineEdit;
class QPropertyAnimation;

namespace corvat {

class AppContext;
class ArrowButton;
class LayerView;
class LoginColorCycle;
class RoundCornerWindow;

// The small sign-in window shown while no account is signed in. It asks the service for the
// account's token and, on success, stores the token in the keychain, the user name in the settings
// suite and the account's User in the store, hides the window and tells its delegate. On failure
// it shows a short error text for a while, puts the arrow button back, stops the strip's colour
// cycle and shakes the window. One sign-in runs at a time.
class LoginWindowController final : public LoginWindow {
    Q_OBJECT
public:
    // The window's content area; the frames of its views are given from its bottom-left corner.
    static constexpr int kWindowWidth = 300;
    static constexpr int kWindowHeight = 142;
    static constexpr int kErrorShownMs = 2000;
    // The implicit animation of the button's move and fade.
    static constexpr int kButtonAnimationMs = 250;

    enum class Command { InsertTab, InsertNewline, Other };

    // loginSucceeded is the delegate's success message, sent once per successful sign-in as its
    // last step; loginFailed (optional) ends each failure handling. The context (the service client
    // and the store the account goes to) must outlive the controller.
    explicit LoginWindowController(AppContext& context, std::function<void()> loginSucceeded,
                                   std::function<void()> loginFailed = {});
    // Where the token is written: the keychain, unless a test gives a writer that can fail.
    using KeychainWriter = std::function<void(const QString& token, const QString& service, const QString& account,
                                              std::function<void(bool written)> done)>;
    void setKeychainWriter(KeychainWriter writer) { keychainWriter_ = std::move(writer); }
    ~LoginWindowController() override;

    // LoginWindow
    void show() override;
    void showAndCenter() override;
    void close() override;

    // Starts a sign-in with the fields' texts; ignored while one is under way.
    void login();
    bool isSigningIn() const { return signingIn_; }
    void showErrorMsg(const QString& text);
    void loginFailedWithError(int code);
    void disableInputFields();
    void enableInputFields();
    void showLoginAnimation();
    // Tab and Return in either field; true when the command was handled.
    bool doCommand(QLineEdit* field, Command command);

    // The text key shown for a failure code.
    static QString errorKeyForCode(int code);
    // A frame {x, y, width, height} measured from the parent's bottom-left corner, in Qt's
    // top-left coordinates.
    static QRect fromBottomLeft(int x, int y, int width, int height, int parentHeight);

    // How long an error text stays; tests shorten it.
    void setErrorShownMs(int milliseconds) { errorShownMs_ = milliseconds; }

    LayerView* rightView() const { return rightView_; }
    LayerView* whiteView() const { return whiteView_; }
    QLabel* errorLabel() const { return errorLabel_; }
    QLineEdit* usernameField() const { return usernameField_; }
    ArrowButton* loginButton() const { return loginButton_; }
    RoundCornerWindow* loginWindow() const { return loginWindow_.get(); }
    QLineEdit* passwordField() const { return passwordField_; }
    QLabel* separatorLine() const { return separatorLine_; }
    LoginColorCycle* colorCycle() const { return colorCycle_; }
    // The button's alpha value, 0 to 1.
    double loginButtonAlpha() const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void initWindow();
    void addRightView();
    void addSepLine();
    void addUsernameField();
    void addPasswordField();
    void addArrowButton();
    void addErrorLabel();
    void setUpField(QLineEdit* field, const char* placeholderKey);
    void animateButtonAlpha(double alpha);

    void loginDidSucceed(const QString& user, const QString& token);
    void loginDidFail(int code);
    void recordAccount(const QString& user);
    void finishLogin();

    AppContext& context_;
    std::function<void()> loginSucceeded_;
    std::function<void()> loginFailed_;
    LayerView* rightView_ = nullptr;
    LayerView* whiteView_ = nullptr;
    QLabel* errorLabel_ = nullptr;
    QLineEdit* usernameField_ = nullptr;
    ArrowButton* loginButton_ = nullptr;
    std::unique_ptr<RoundCornerWindow> loginWindow_;
    QLineEdit* passwordField_ = nullptr;
    QLabel* separatorLine_ = nullptr;
    LoginColorCycle* colorCycle_ = nullptr;
    QPropertyAnimation* buttonMove_ = nullptr;
    QPropertyAnimation* buttonFade_ = nullptr;
    QPoint dragOffset_;  // where the pointer took hold of the window
    bool signingIn_ = false;
    int errorShownMs_ = kErrorShownMs;
    KeychainWriter keychainWriter_ = &KeychainStore::writePassword;
};

}  // namespace corvat
