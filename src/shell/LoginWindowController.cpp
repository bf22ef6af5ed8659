/*
 * Builds the sign-in window in code and runs a sign-in as a chain of callbacks. A click on the
 * arrow button or Return in a field leads to login(), which locks the fields, starts the
 * animations and asks the service for a token. A token then passes through the keychain, the
 * settings and the store before the window hides; a service error or a failed keychain write goes
 * to loginDidFail() instead. The signingIn_ flag spans the whole chain, and each callback checks
 * that the controller still exists.
 */
#include "shell/LoginWindowController.h"

#include "shell/CVTPresentLayer.h"
#include "shell/LayerView.h"
#include "shell/LoginColorCycle.h"

#include "controls/ArrowButton.h"
#include "controls/ImageResize.h"
#include "controls/RoundCornerWindow.h"
#include "controls/WindowCentering.h"
#include "controls/WindowShake.h"

#include "store/AppContext.h"
#include "store/CVTAPIClient.h"
#include "store/CVTDefaults.h"
#include "store/Entities.h"
#include "store/StringHelpers.h"

#include "platform/HTTPClient.h"
#include "platform/KeychainStore.h"
#include "platform/ObjectStore.h"
#include "platform/StringTable.h"

#include <QGraphicsOpacityEffect>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPointer>
#include <QPropertyAnimation>
#include <QTimer>

namespace corvat {

namespace {

const QColor kFieldTextColor(146, 146, 146);
const QColor kStripColor(22, 160, 133);
const QColor kErrorColor(231, 76, 60);
const QColor kSeparatorColor(221, 221, 221);
constexpr int kStripWidth = 47;
// Measured inside the strip; also the place the button returns to after a failed sign-in.
constexpr int kButtonRestX = 19;
constexpr int kButtonTravel = 15;

// The thin rule between the two fields, drawn as an image and redrawn at the line's size.
QPixmap separatorImage(const QSize& size) {
    // One pixel is enough, since a plain colour stays the same at whatever size it is scaled to.
    QImage line(1, 1, QImage::Format_ARGB32_Premultiplied);
    line.fill(kSeparatorColor);
    return QPixmap::fromImage(resize(line, size));
}

}  // namespace

// The size is fixed before initWindow(), which places the views by the window's width and height,
// and the focus is set after it, because the field does not exist earlier.
LoginWindowController::LoginWindowController(AppContext& context, std::function<void()> loginSucceeded,
                                             std::function<void()> loginFailed)
    : context_(context), loginSucceeded_(std::move(loginSucceeded)), loginFailed_(std::move(loginFailed)) {
    loginWindow_ = std::make_unique<RoundCornerWindow>();
    RoundCornerWindow* window = loginWindow_.get();
    window->setWindowTitle(QStringLiteral("Corvat"));
    window->setFixedSize(kWindowWidth, kWindowHeight);
    initWindow();
    usernameField_->setFocus();
}

// Defined here because the header only forward-declares RoundCornerWindow, and the unique_ptr
// needs the complete type to delete the window. The views go with it as its children.
LoginWindowController::~LoginWindowController() = default;

void LoginWindowController::show() { showWindowAndCenterIt(loginWindow_.get()); }

void LoginWindowController::showAndCenter() { showWindowAndCenterIt(loginWindow_.get()); }

// Hides without destroying, so a later show() brings back the same window and fields.
void LoginWindowController::close() {
    if (loginWindow_) loginWindow_->hide();
}

// Flips the y axis. The error label, at y 15 and 20 high in the window of 142, gets the top edge
// 142 - 15 - 20 = 107.
QRect LoginWindowController::fromBottomLeft(int x, int y, int width, int height, int parentHeight) {
    return QRect(x, parentHeight - y - height, width, height);
}

void LoginWindowController::initWindow() {
    loginWindow_->setBgColor(Qt::white);
    // Dragging the window's background moves it.
    loginWindow_->installEventFilter(this);
    loginWindow_->update();
    // The strip has to come before the arrow button, which is its child and is placed by its
    // height.
    addRightView();
    addSepLine();
    addUsernameField();
    addPasswordField();
    addArrowButton();
    addErrorLabel();
}

void LoginWindowController::addRightView() {
    if (rightView_) return;
    const int width = loginWindow_->width();
    rightView_ = new LayerView(loginWindow_.get());
    rightView_->setGeometry(fromBottomLeft(width - kStripWidth, 0, kStripWidth, 142, loginWindow_->height()));
    rightView_->setBackgroundColor(kStripColor);
    rightView_->setCornerRadius(5.0);
    // Covers the strip's left 5 pixels, as wide as the corner radius, so that only the right-hand
    // corners look round.
    whiteView_ = new LayerView(rightView_);
    whiteView_->setGeometry(fromBottomLeft(0, 0, 5, 142, rightView_->height()));
    whiteView_->setBackgroundColor(Qt::white);
}

void LoginWindowController::addSepLine() {
    if (separatorLine_) return;
    separatorLine_ = new QLabel(loginWindow_.get());
    separatorLine_->setGeometry(fromBottomLeft(31, 71, 222, 1, loginWindow_->height()));
    separatorLine_->setPixmap(separatorImage(QSize(222, 1)));
}

void LoginWindowController::setUpField(QLineEdit* field, const char* placeholderKey) {
    field->setFrame(false);
    field->setAttribute(Qt::WA_MacShowFocusRect, false);
    QPalette palette = field->palette();
    palette.setColor(QPalette::Text, kFieldTextColor);
    palette.setColor(QPalette::PlaceholderText, kFieldTextColor);
    palette.setColor(QPalette::Base, Qt::transparent);
    field->setPalette(palette);
    QFont font = field->font();
    font.setPixelSize(14);
    field->setFont(font);
    field->setPlaceholderText(StringTable::text(placeholderKey));
    // Sends the field's key presses through eventFilter(), where Tab and Return are picked out
    // before the line edit sees them.
    field->installEventFilter(this);
}

void LoginWindowController::addUsernameField() {
    if (usernameField_) return;
    usernameField_ = new QLineEdit(loginWindow_.get());
    usernameField_->setGeometry(fromBottomLeft(50, 72, 190, 35, loginWindow_->height()));
    setUpField(usernameField_, "Login_Username");
}

void LoginWindowController::addPasswordField() {
    if (passwordField_) return;
    passwordField_ = new QLineEdit(loginWindow_.get());
    passwordField_->setGeometry(fromBottomLeft(50, 37, 190, 20, loginWindow_->height()));
    passwordField_->setEchoMode(QLineEdit::Password);
    setUpField(passwordField_, "Login_Password");
}

void LoginWindowController::addArrowButton() {
    if (loginButton_) return;
    loginButton_ = new ArrowButton(rightView_);
    loginButton_->setGeometry(fromBottomLeft(kButtonRestX, 63, 13, 15, rightView_->height()));
    loginButton_->setFlat(true);
    loginButton_->setText(QString());
    loginButton_->setScale(1);
    loginButton_->setThick(6.0);
    loginButton_->setColor(Qt::white);
    connect(loginButton_, &QPushButton::clicked, this, [this] { login(); });
    // The button's transparency lives in this effect, which the button owns once it is set. The
    // fade animates the effect, while the move animates the button's own position.
    auto* opacity = new QGraphicsOpacityEffect(loginButton_);
    opacity->setOpacity(1.0);
    loginButton_->setGraphicsEffect(opacity);
    buttonMove_ = new QPropertyAnimation(loginButton_, "pos", loginButton_);
    buttonMove_->setDuration(kButtonAnimationMs);
    buttonFade_ = new QPropertyAnimation(opacity, "opacity", opacity);
    buttonFade_->setDuration(kButtonAnimationMs);
    colorCycle_ = new LoginColorCycle(rightView_);
    // The strip is both the receiver and the captured pointer, so the connection ends with it and
    // the lambda cannot run on a deleted strip.
    connect(colorCycle_, &QVariantAnimation::valueChanged, rightView_,
            [strip = rightView_](const QVariant& value) { strip->setPresentationColor(value.value<QColor>()); });
}

void LoginWindowController::addErrorLabel() {
    if (errorLabel_) return;
    errorLabel_ = new QLabel(loginWindow_.get());
    errorLabel_->setGeometry(fromBottomLeft(67, 15, 190, 20, loginWindow_->height()));
    errorLabel_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    errorLabel_->setTextFormat(Qt::PlainText);
    QPalette palette = errorLabel_->palette();
    palette.setColor(QPalette::WindowText, kErrorColor);
    errorLabel_->setPalette(palette);
    errorLabel_->hide();
}

// A button without an opacity effect counts as fully opaque.
double LoginWindowController::loginButtonAlpha() const {
    auto* opacity = qobject_cast<QGraphicsOpacityEffect*>(loginButton_->graphicsEffect());
    return opacity ? opacity->opacity() : 1.0;
}

// Starts from the opacity the button has now, so a fade that is interrupted turns round without a
// jump: stopped at 0.4 on the way out, it runs from 0.4 back to 1.
void LoginWindowController::animateButtonAlpha(double alpha) {
    buttonFade_->stop();
    buttonFade_->setStartValue(loginButtonAlpha());
    buttonFade_->setEndValue(alpha);
    buttonFade_->start();
}

void LoginWindowController::login() {
    // A second Return, click or Space while the service has not answered starts nothing.
    if (signingIn_) return;
    const QString user = StringHelpers::trim(usernameField_->text());
    // The password goes out as typed; only its emptiness is judged without the white space.
    const QString password = passwordField_->text();
    if (StringHelpers::isEmpty(user) || StringHelpers::isEmpty(StringHelpers::trim(password))) return;
    // Set before the request goes out, so that an answer delivered at once clears the flag
    // afterwards and not before.
    signingIn_ = true;
    disableInputFields();
    showLoginAnimation();
    loginButton_->setFocus();
    // The answer may come after the controller is gone; the guarded pointer is then null and the
    // answer is dropped.
    QPointer<LoginWindowController> self(this);
    context_.apiClient().authenticateWithUsername(
        user, password,
        [self, user](const QString& token) {
            if (self) self->loginDidSucceed(user, token);
        },
        [self](int code) {
            if (self) self->loginDidFail(code);
        });
}

void LoginWindowController::disableInputFields() {
    passwordField_->setReadOnly(true);
    usernameField_->setReadOnly(true);
}

void LoginWindowController::enableInputFields() {
    usernameField_->setReadOnly(false);
    passwordField_->setReadOnly(false);
    passwordField_->setFocus();
}

// The button slides right as it fades out: from its rest at x 19 it ends at 34, where its 13
// pixels just reach the edge of the 47 pixel strip. Stopping the colour cycle before starting it
// makes it begin again at the first round.
void LoginWindowController::showLoginAnimation() {
    buttonMove_->stop();
    buttonMove_->setStartValue(loginButton_->pos());
    buttonMove_->setEndValue(loginButton_->pos() + QPoint(kButtonTravel, 0));
    buttonMove_->start();
    animateButtonAlpha(0.0);
    colorCycle_->stop();
    colorCycle_->start();
    // The strip takes the cycle's first colour at once, not only at the animation's first frame.
    rightView_->setPresentationColor(LoginColorCycle::colors().front());
}

// The fields can be edited again from here, but signingIn_ stays set until the account is saved,
// so login() still ignores a further Return or click.
void LoginWindowController::loginDidSucceed(const QString& user, const QString& token) {
    enableInputFields();
    // The token goes to the keychain first: without it stored, nothing of the account is recorded
    // and the next start would not be signed in.
    QPointer<LoginWindowController> self(this);
    keychainWriter_(token, CVTPresentLayer::kKeychainService, user, [self, user](bool written) {
        if (!self) return;
        if (!written) {
            // The client loses its token and HTTP authentication before the error is shown, so a
            // sign-in that could not be stored does not leave them in use.
            CVTAPIClient& client = self->context_.apiClient();
            client.setToken(QString());
            client.httpClient().clearAuth();
            self->loginDidFail(KCVTErrorUnknown);
            return;
        }
        self->recordAccount(user);
    });
}

// Runs only after the token has been written. The user name goes to the settings first, then to
// the User object, and the sign-in ends in the callback of the store's save.
void LoginWindowController::recordAccount(const QString& user) {
    const auto suite = CVTDefaults::suite();
    suite->setObject(CVTDefaultsUsername, user);
    suite->synchronize();
    ObjectStore& store = context_.objectStore();
    // An account already in the store (left from an earlier sign-in) is the one signed in again.
    std::shared_ptr<User> account = User::first(store);
    if (!account) account = User::insert(store);
    account->setName(user);
    QPointer<LoginWindowController> self(this);
    store.saveAsync([self](bool) {
        if (self) self->finishLogin();
    });
}

// The flag is cleared and the window hidden before the delegate is told, so the delegate finds the
// sign-in already over.
void LoginWindowController::finishLogin() {
    signingIn_ = false;
    loginWindow_->hide();
    if (loginSucceeded_) loginSucceeded_();
}

// Clears the flag first: loginFailedWithError() ends by calling loginFailed_, and a new login()
// from there would otherwise be ignored.
void LoginWindowController::loginDidFail(int code) {
    signingIn_ = false;
    enableInputFields();
    loginFailedWithError(code);
}

// A bad status from the service is shown as a wrong user name; a code with no case of its own gets
// the general text.
QString LoginWindowController::errorKeyForCode(int code) {
    switch (code) {
    case HTTPError::Offline: return QStringLiteral("Login_Bad_Network");
    case HTTPError::BadStatus: return QStringLiteral("Login_Wrong_Username");
    default: return QStringLiteral("Login_Unknow_error");
    }
}

void LoginWindowController::loginFailedWithError(int code) {
    showErrorMsg(StringTable::text(errorKeyForCode(code)));
    // The move has to stop before the button is put back, or its next frame would carry the button
    // off again. Only x is reset, because the slide is purely horizontal.
    buttonMove_->stop();
    loginButton_->move(kButtonRestX, loginButton_->y());
    animateButtonAlpha(1.0);
    // A stopped cycle leaves its last colour on the strip; clearing the presentation colour brings
    // the strip's own back. In the other order, a further frame could set a colour again.
    colorCycle_->stop();
    rightView_->setPresentationColor(std::nullopt);
    shake(loginWindow_.get());
    if (loginFailed_) loginFailed_();
}

// With the default 2000 ms, a text shown 1500 ms after another is cleared after 500 ms by the
// first one's timer. The label is the timer's context, so nothing fires once it is deleted.
void LoginWindowController::showErrorMsg(const QString& text) {
    errorLabel_->setText(text);
    errorLabel_->show();
    // Each text clears on its own schedule, also when a later one shows by then.
    QTimer::singleShot(errorShownMs_, errorLabel_, [label = errorLabel_] {
        label->hide();
        label->setText(QString());
    });
}

// True means the key is used up, even where nothing follows, as with Return in an empty field.
// Return moves to the other field if that one is empty and signs in once both have text. The texts
// are tested untrimmed here, so a user name of spaces gets as far as login(), which stops it.
bool LoginWindowController::doCommand(QLineEdit* field, Command command) {
    const bool inUsername = field == usernameField_;
    if (!inUsername && field != passwordField_) return false;
    switch (command) {
    case Command::InsertTab: (inUsername ? passwordField_ : usernameField_)->setFocus(Qt::TabFocusReason); return true;
    case Command::InsertNewline: {
        const QString u = usernameField_->text();
        const QString p = passwordField_->text();
        if (inUsername) {
            if (u.isEmpty()) return true;
            if (p.isEmpty()) {
                passwordField_->setFocus();
                return true;
            }
            if (QWidget* focused = loginWindow_->focusWidget()) focused->clearFocus();
            login();
            return true;
        }
        if (p.isEmpty()) return true;
        if (u.isEmpty()) {
            usernameField_->setFocus();
            return true;
        }
        login();
        return true;
    }
    case Command::Other: return false;
    }
    return false;
}

bool LoginWindowController::eventFilter(QObject* watched, QEvent* event) {
    if ((watched == usernameField_ || watched == passwordField_) && event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        Command command = Command::Other;
        // Enter on the number pad carries the keypad modifier; without the mask it would not count
        // as unmodified.
        const auto modifiers = key->modifiers() & ~Qt::KeypadModifier;
        if (key->key() == Qt::Key_Tab && modifiers == Qt::NoModifier) command = Command::InsertTab;
        else if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) &&
                 (modifiers == Qt::NoModifier || modifiers == Qt::ShiftModifier))
            command = Command::InsertNewline;
        // Keys that map to Other return false here and reach the line edit as usual, so typing is
        // unaffected. Shift+Tab is among them, since Qt reports it as Key_Backtab.
        return doCommand(static_cast<QLineEdit*>(watched), command);
    }
    // Dragging keeps the point that was pressed under the pointer. Pressed at (520, 340) with the
    // window at (500, 300), the offset is (20, 40); a move to (530, 345) puts the window at (510,
    // 305). The events are not consumed, so the window still handles them itself.
    if (watched == loginWindow_.get()) {
        if (event->type() == QEvent::MouseButtonPress) {
            const auto* mouse = static_cast<QMouseEvent*>(event);
            if (mouse->button() == Qt::LeftButton)
                dragOffset_ = mouse->globalPosition().toPoint() - loginWindow_->pos();
        } else if (event->type() == QEvent::MouseMove) {
            const auto* mouse = static_cast<QMouseEvent*>(event);
            if (mouse->buttons() & Qt::LeftButton) loginWindow_->move(mouse->globalPosition().toPoint() - dragOffset_);
        }
    }
    return QObject::eventFilter(watched, event);
}

}  // namespace corvat
