/*
 * Runs the sign-in window against a local test server and checks what a sign-in does to the
 * window, the keychain, the user defaults and the store. The fixture aims an API client at that
 * server; a test registers an answer for the token path, fills in the two fields and starts the
 * sign-in by a call or by keys. The result comes back through the event loop, so tests wait on the
 * succeeded and failed counters before they look at anything the answer changes. The answer has to
 * be registered before the sign-in starts. The colour cycle of the strip also has a test of its
 * own that needs neither server nor window.
 */
#include "ShellTestSupport.h"
#include "support/store/SettingsTestUtil.h"

#include "shell/LayerView.h"
#include "shell/LoginColorCycle.h"
#include "shell/LoginWindowController.h"

#include "controls/ArrowButton.h"
#include "controls/RoundCornerWindow.h"

#include "store/CVTAPIClient.h"
#include "store/CVTDefaults.h"
#include "store/Entities.h"

#include "platform/HTTPClient.h"
#include "platform/KeychainStore.h"
#include "platform/StringTable.h"

#include "support/PixelCheck.h"
#include "support/TestHttpServer.h"
#include "support/TestUtil.h"

#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QTest>
#include <QUuid>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

using namespace corvat;
using corvat::test::spin;
using corvat::test::TestHttpServer;
using corvat::test::waitUntil;

namespace {

using Response = TestHttpServer::Response;

// SetUp resolves "v1/" against the server's address, and the client's token request then arrives
// under this path. It serves both as the key for registering answers and as the value compared
// with the recorded request.
const QByteArray kTokenPath = "/v1/user/api_token";
// The strip's colour at rest. The colour cycle starts with a different green, (46, 204, 113),
// which lets a test tell a running cycle from a stopped one by the shown colour alone.
const QColor kStripColor(22, 160, 133);
// The failure-code test looks at the label after half of this time, 75 ms, when it must still be
// there, and then allows four times it, 600 ms, for the label to go. Tests that read the error
// text have to do so straight after the failure is reported.
constexpr int kErrorShownMs = 150;

// The recording is the same for whichever user signs in. The user name in front of the stored
// token therefore has to come from what was typed, as SignsInSendingThePasswordAsTyped checks.
Response recordedToken() {
    return Response::fromRecording(test::fixture(QStringLiteral("service-recordings/user-api_token-099160.json")));
}

// A 401 reaches the window as a bad status, which it words as a wrong user name rather than as a
// network error.
Response refusal() {
    Response response;
    response.status = 401;
    response.body = "401 Forbidden";
    return response;
}

// A user name of its own for each test, so keychain items of one test never answer another.
QString freshUser() { return QStringLiteral("u") + QUuid::createUuid().toString(QUuid::Id128).left(12); }

// Turns the callback into a return value by spinning the event loop until the optional is filled.
// A refused erase and no answer within 10 seconds both come back as false.
bool eraseKeychain(const QString& service, const QString& account) {
    std::optional<bool> ok;
    KeychainStore::erasePassword(service, account, [&](bool result) { ok = result; });
    waitUntil([&] { return ok.has_value(); }, 10000);
    return ok.value_or(false);
}

// Each test gets a server, a store context and a shown window of its own, so the counters start at
// zero and the store holds no user until the test or a sign-in adds one.
class LoginWindowControllerTest : public ::testing::Test {
protected:
    // The order matters: settings left by another test go first, the server listens before its
    // address is read, and the client is replaced before the controller is built on the context.
    void SetUp() override {
        test::clearSettings();
        ASSERT_TRUE(server.listen());
        // The slash at the end of "v1/" counts. By the rules of URL resolution, user/api_token
        // against a base ending in /v1/ gives /v1/user/api_token, while against /v1 the last
        // segment would be replaced and the result would be /user/api_token.
        context.api =
            std::make_unique<CVTAPIClient>(server.baseUrl().resolved(QUrl(QStringLiteral("v1/"))), *context.store);
        controller = std::make_unique<LoginWindowController>(
            context, [this] { ++succeeded; }, [this] { ++failed; });
        controller->setErrorShownMs(kErrorShownMs);
        controller->show();
        // Exposure is reported through the event loop, so this wait spins it. The tests then type
        // into, click and grab a window that is really on the screen.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(controller->loginWindow()));
    }
    // The controller goes before the settings are cleared, so that anything written while it is
    // being destroyed is cleared as well.
    void TearDown() override {
        controller.reset();
        test::clearSettings();
    }

    // Sets the texts directly, without key events, so the controller's handling of Tab and Return
    // plays no part. Tests about keys send them with QTest instead.
    void type(const QString& user, const QString& password) {
        controller->usernameField()->setText(user);
        controller->passwordField()->setText(password);
    }
    // True when both fields take input. Its negation would already hold with one field locked,
    // which is why the test of a running sign-in asks each field by itself.
    bool fieldsEditable() const {
        return !controller->usernameField()->isReadOnly() && !controller->passwordField()->isReadOnly();
    }
    // Asks the window for its focus child rather than the application for the focus widget. The
    // answer then holds even if the platform has not made this window the active one.
    QWidget* focused() const { return controller->loginWindow()->focusWidget(); }
    int users() const { return int(context.store->fetchAllRecords(kUserEntity).size()); }

    TestHttpServer server;
    test::ShellTestContext context;
    std::unique_ptr<LoginWindowController> controller;
    // Counters rather than flags: after the first report a test can spin on and still notice a
    // second one for the same sign-in.
    int succeeded = 0;
    int failed = 0;
};

// Gives the frame as the window's layout states it: from the parent's bottom-left corner.
QRect bottomLeftFrame(const QWidget* view) {
    const QRect g = view->geometry();
    // Qt measures y downwards from the top, the expected frames upwards from the bottom. In the
    // strip, 142 high, a button with its top at 64 and a height of 15 gives 142 - 64 - 15 = 63,
    // the y stated for the sign-in button.
    return QRect(g.x(), view->parentWidget()->height() - g.y() - g.height(), g.width(), g.height());
}

TEST_F(LoginWindowControllerTest, BuildsItsViewsWithTheirFramesAndColours) {
    // Read from the window instead of being fixed, so the strip's row states that it ends flush
    // with the right edge: w - 47 + 47 = w.
    const int w = controller->loginWindow()->width();
    struct Row {
        const QWidget* view;
        const QWidget* parent;
        QRect frame;
    };
    // A frame counts from the parent named in its row. The button's x of 19 is thus measured
    // inside the strip, not in the window, and a view moved to another parent fails the parent
    // check even if it looks the same on screen.
    const Row rows[] = {
        {controller->rightView(), controller->loginWindow(), QRect(w - 47, 0, 47, 142)},
        {controller->whiteView(), controller->rightView(), QRect(0, 0, 5, 142)},
        {controller->separatorLine(), controller->loginWindow(), QRect(31, 71, 222, 1)},
        {controller->usernameField(), controller->loginWindow(), QRect(50, 72, 190, 35)},
        {controller->passwordField(), controller->loginWindow(), QRect(50, 37, 190, 20)},
        {controller->loginButton(), controller->rightView(), QRect(19, 63, 13, 15)},
        {controller->errorLabel(), controller->loginWindow(), QRect(67, 15, 190, 20)},
    };
    for (const Row& row : rows) {
        // Ends the test on a missing view, since the next lines call through the pointer.
        ASSERT_NE(row.view, nullptr);
        EXPECT_EQ(row.view->parentWidget(), row.parent) << row.view->metaObject()->className();
        EXPECT_EQ(bottomLeftFrame(row.view), row.frame) << row.view->metaObject()->className();
    }
    EXPECT_EQ(controller->loginWindow()->bgColor(), QColor(Qt::white));
    EXPECT_EQ(controller->rightView()->shownColor(), kStripColor);
    EXPECT_EQ(controller->rightView()->cornerRadius(), 5.0);
    EXPECT_EQ(controller->whiteView()->backgroundColor(), QColor(Qt::white));
    for (QLineEdit* field : {controller->usernameField(), controller->passwordField()}) {
        EXPECT_FALSE(field->hasFrame());
        EXPECT_EQ(field->font().pixelSize(), 14);
        EXPECT_EQ(field->palette().color(QPalette::Text), QColor(146, 146, 146));
        EXPECT_EQ(field->palette().color(QPalette::PlaceholderText), QColor(146, 146, 146));
    }
    EXPECT_EQ(controller->usernameField()->placeholderText(), StringTable::text("Login_Username"));
    EXPECT_EQ(controller->passwordField()->placeholderText(), StringTable::text("Login_Password"));
    EXPECT_EQ(controller->passwordField()->echoMode(), QLineEdit::Password);
    EXPECT_EQ(controller->loginButton()->thick(), 6.0);
    EXPECT_EQ(controller->loginButton()->scale(), 1);
    EXPECT_EQ(controller->loginButton()->color(), QColor(Qt::white));
    EXPECT_TRUE(controller->loginButton()->text().isEmpty());
    EXPECT_EQ(controller->errorLabel()->palette().color(QPalette::WindowText), QColor(231, 76, 60));
    EXPECT_TRUE(controller->errorLabel()->alignment() & Qt::AlignRight);
    // isHidden reads the label's own state, whereas isVisible would also be false for a label
    // whose window is not shown.
    EXPECT_TRUE(controller->errorLabel()->isHidden());
    EXPECT_EQ(focused(), controller->usernameField());
}

// A part's rectangle in the window's coordinates.
QRect inWindow(const QWidget* window, const QWidget* part) {
    // mapTo climbs through the parents, which matters for the button and the white sliver: they
    // are children of the strip, while the grabbed image is in window coordinates.
    return QRect(part->mapTo(window, QPoint(0, 0)), part->size());
}

// A grab is a snapshot, so a new image is taken after each change: first with the placeholders,
// then with a typed name, and last with the error text.
TEST_F(LoginWindowControllerTest, DrawsItsPartsInTheirColours) {
    using test::pixelIs;
    using test::textIs;
    const QColor white(Qt::white);
    const QColor fieldText(146, 146, 146);
    QWidget* window = controller->loginWindow();
    // The text cursor is drawn inverted (black on white); the fields are looked at without it.
    const auto withoutCursor = [&] {
        // The focus stays cleared after the grab. The typing further down still arrives, because
        // QTest delivers keys straight to the widget it is given.
        if (QWidget* focus = window->focusWidget()) focus->clearFocus();
        return window->grab().toImage();
    };
    QImage image = withoutCursor();

    const QRect strip = inWindow(window, controller->rightView());
    const QRect button = inWindow(window, controller->loginButton());
    // With a strip 142 high the two probes lie in its rows 121 and 20. The arrow covers rows 64 to
    // 78, so both probes miss it, and they are well inside the rounded corners.
    EXPECT_TRUE(pixelIs(image, QPoint(strip.center().x(), strip.bottom() - 20), kStripColor, "sign-in strip"));
    EXPECT_TRUE(pixelIs(image, QPoint(strip.center().x(), strip.top() + 20), kStripColor, "sign-in strip"));
    EXPECT_TRUE(pixelIs(image, inWindow(window, controller->whiteView()).center(), white, "white sliver of the strip"));
    EXPECT_TRUE(textIs(image, button, kStripColor, white, "sign-in arrow", 40));
    // The middle of the strip is the very row of the separator line. That line starts at x 31, so
    // the probe at x 20 meets plain background.
    EXPECT_TRUE(pixelIs(image, QPoint(20, strip.center().y()), white, "window background"));
    // Empty fields show their placeholders.
    EXPECT_TRUE(
        textIs(image, inWindow(window, controller->usernameField()), white, fieldText, "user name placeholder"));
    EXPECT_TRUE(textIs(image, inWindow(window, controller->passwordField()), white, fieldText, "password placeholder"));

    QTest::keyClicks(controller->usernameField(), QStringLiteral("MMMMWWWW"));
    image = withoutCursor();
    EXPECT_TRUE(textIs(image, inWindow(window, controller->usernameField()), white, fieldText, "typed user name"));

    // A refusal shows its text in the error colour.
    server.serve(kTokenPath, refusal());
    type(freshUser(), u"wrong"_s);
    controller->login();
    ASSERT_TRUE(waitUntil([&] { return failed == 1; }, 10000));
    // The label clears itself after kErrorShownMs, so the grab has to follow at once, with no
    // spinning in between. A text cursor does no harm here, as the error label lies outside both
    // fields.
    ASSERT_TRUE(controller->errorLabel()->isVisible());
    image = window->grab().toImage();
    EXPECT_TRUE(textIs(image, inWindow(window, controller->errorLabel()), white, QColor(231, 76, 60), "error text"));
}

// Checks the key values directly, without running the animation, so the 100 seconds of twenty
// rounds are not waited for.
TEST(LoginColorCycleTest, RunsPacedThroughItsColoursTwentyRoundsOfFiveSeconds) {
    LoginColorCycle cycle;
    EXPECT_EQ(cycle.duration(), 5000);
    EXPECT_EQ(cycle.loopCount(), 20);
    const auto values = cycle.keyValues();
    ASSERT_EQ(values.size(), 5);
    // The last colour repeats the first, so one round runs into the next without a jump in colour.
    const QList<QColor> colors{QColor(46, 204, 113), QColor(230, 126, 34), QColor(231, 76, 60), QColor(142, 68, 173),
                               QColor(46, 204, 113)};
    // Starting below zero lets the first key, 0.0, pass the same strictly rising check as the
    // later ones.
    double previous = -1;
    for (qsizetype k = 0; k < values.size(); ++k) {
        EXPECT_EQ(values[k].second.value<QColor>(), colors[k]);
        EXPECT_GT(values[k].first, previous);
        previous = values[k].first;
    }
    EXPECT_EQ(values.front().first, 0.0);
    EXPECT_EQ(values.back().first, 1.0);
    // Orange to red is the shortest step, green to orange the longest.
    const double greenToOrange = values[1].first - values[0].first;
    const double orangeToRed = values[2].first - values[1].first;
    // Pacing gives each step a share of the time in proportion to its distance in RGB. Green to
    // orange is sqrt(184² + 78² + 79²) = 214.90 and orange to red sqrt(1² + 50² + 26²) = 56.36, so
    // the second step should take about 0.262 of the time of the first.
    EXPECT_NEAR(orangeToRed / greenToOrange, 56.36 / 214.90, 0.01);
}

// Calls the failure handler directly, so no request is made. Being offline and a bad status have
// texts of their own; the other four codes share the general one.
TEST_F(LoginWindowControllerTest, EachFailureCodeShowsItsTextForAWhile) {
    const struct {
        int code;
        const char* key;
    } rows[] = {
        {HTTPError::Offline, "Login_Bad_Network"},        {HTTPError::BadStatus, "Login_Wrong_Username"},
        {KCVTErrorInvalidResponse, "Login_Unknow_error"}, {HTTPError::TimedOut, "Login_Unknow_error"},
        {HTTPError::CannotConnect, "Login_Unknow_error"}, {HTTPError::Unknown, "Login_Unknow_error"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.code);
        EXPECT_EQ(LoginWindowController::errorKeyForCode(row.code), QString::fromLatin1(row.key));
        // Without this, a key missing from the table could slip through, because both sides of the
        // text comparison below look up the same key.
        ASSERT_TRUE(StringTable::contains(QString::fromLatin1(row.key)));
        controller->loginFailedWithError(row.code);
        QLabel* label = controller->errorLabel();
        EXPECT_TRUE(label->isVisible());
        EXPECT_EQ(label->text(), StringTable::text(row.key));
        spin(kErrorShownMs / 2);
        EXPECT_TRUE(label->isVisible());
        // Waiting for the label to go also keeps the rows apart: a clearing still pending from one
        // row would wipe the text of the next too early.
        EXPECT_TRUE(waitUntil([&] { return label->isHidden(); }, kErrorShownMs * 4));
        EXPECT_TRUE(label->text().isEmpty());
    }
    // Showing the error and reporting the failure go together, so the six direct calls add up to
    // six reports.
    EXPECT_EQ(failed, int(std::size(rows)));
}

TEST_F(LoginWindowControllerTest, ALaterFailureClearsWithTheFirstOnesSchedule) {
    controller->setErrorShownMs(400);
    controller->loginFailedWithError(HTTPError::Offline);
    spin(200);
    controller->loginFailedWithError(HTTPError::BadStatus);
    EXPECT_EQ(controller->errorLabel()->text(), StringTable::text("Login_Wrong_Username"));
    // The first failure is due to clear at 400 ms and the second came at 200 ms, so about 200 ms
    // remain. Had the second one started a schedule of its own, the label would stay for 400 ms
    // from here and outlast the 350 ms allowed.
    EXPECT_TRUE(waitUntil([&] { return controller->errorLabel()->isHidden(); }, 350));
    EXPECT_TRUE(controller->errorLabel()->text().isEmpty());
}

// A good answer is registered, so a request sent by mistake would succeed and show up in the
// counters as well as in the request list.
TEST_F(LoginWindowControllerTest, ABlankUserNameOrPasswordSendsNothing) {
    server.serve(kTokenPath, recordedToken());
    // Spaces, tabs and line breaks alone count as blank, for the password too, although a password
    // with other characters keeps its spaces when it is sent.
    const std::pair<QString, QString> rows[] = {{u""_s, u"secret"_s}, {u"   "_s, u"secret"_s}, {u"\t\n"_s, u"secret"_s},
                                                {u"maciej"_s, u""_s}, {u"maciej"_s, u"  "_s},  {u""_s, u""_s}};
    for (const auto& [user, password] : rows) {
        type(user, password);
        controller->login();
        EXPECT_FALSE(controller->isSigningIn());
        EXPECT_TRUE(fieldsEditable());
        EXPECT_EQ(controller->colorCycle()->state(), QAbstractAnimation::Stopped);
        EXPECT_TRUE(controller->errorLabel()->isHidden());
    }
    // A request would leave through the event loop, so the list of requests means something only
    // after some spinning.
    spin(200);
    EXPECT_TRUE(server.requests().isEmpty());
    EXPECT_EQ(controller->loginButton()->x(), 19);
    // A blank field counts neither as success nor as failure: login() returns without calling
    // back.
    EXPECT_EQ(succeeded + failed, 0);
}

// The spaces and the tab around the user name are dropped, while those around the password are
// part of it and must reach the service.
TEST_F(LoginWindowControllerTest, SignsInSendingThePasswordAsTyped) {
    const QString user = freshUser();
    server.serve(kTokenPath, recordedToken());
    type(u"  "_s + user + u"\t"_s, u"  pass word "_s);
    controller->login();
    // Nothing has spun the event loop since login(), so the locked fields, the moved focus and the
    // running cycle are what login() sets up before it returns.
    EXPECT_TRUE(controller->isSigningIn());
    EXPECT_TRUE(controller->usernameField()->isReadOnly());
    EXPECT_TRUE(controller->passwordField()->isReadOnly());
    EXPECT_EQ(focused(), controller->loginButton());
    EXPECT_EQ(controller->colorCycle()->state(), QAbstractAnimation::Running);

    ASSERT_TRUE(waitUntil([&] { return succeeded == 1; }, 10000));
    ASSERT_EQ(server.requests().size(), 1);
    const auto request = server.requests().front();
    EXPECT_EQ(request.path, kTokenPath);
    // The password keeps its two leading spaces and the trailing one after the colon. The user
    // name appears as created, without the blanks that were typed around it.
    EXPECT_EQ(request.header("authorization"), "Basic " + QString(user + u":  pass word "_s).toUtf8().toBase64());

    const QString token = user + u":AAAAAAAAAAAAAAAAAAAA"_s;
    EXPECT_EQ(test::readKeychain(u"Corvat"_s, user), token);
    EXPECT_EQ(CVTDefaults::suite()->stringForKey(CVTDefaultsUsername), user);
    ASSERT_EQ(users(), 1);
    EXPECT_EQ(User::first(*context.store)->name(), user);
    // The user record has to be saved and not merely inserted, so no pending change may be left by
    // the time success is reported.
    EXPECT_FALSE(context.store->hasChanges());
    EXPECT_FALSE(controller->loginWindow()->isVisible());
    EXPECT_FALSE(controller->isSigningIn());
    EXPECT_TRUE(fieldsEditable());
    // Gives a second report time to arrive before the counters are read again.
    spin(300);
    EXPECT_EQ(succeeded, 1);
    EXPECT_EQ(failed, 0);
    // The token went into the real keychain, which clearing the settings does not touch, so the
    // test removes its own item.
    EXPECT_TRUE(eraseKeychain(u"Corvat"_s, user));
}

// An existing user record is renamed, not joined by a second one, even if it belonged to another
// name.
TEST_F(LoginWindowControllerTest, SigningInAgainReusesTheStoredUser) {
    auto stored = User::insert(*context.store);
    stored->setName(QStringLiteral("earlier"));
    // Saved first, so that the sign-in meets a stored record and not a pending insert.
    ASSERT_TRUE(context.store->saveAndWait());
    const QString user = freshUser();
    server.serve(kTokenPath, recordedToken());
    type(user, u"secret"_s);
    controller->login();
    ASSERT_TRUE(waitUntil([&] { return succeeded == 1; }, 10000));
    ASSERT_EQ(users(), 1);
    // Compares the objects and not their names: a record deleted and inserted again would have the
    // right name but fail here.
    EXPECT_EQ(User::first(*context.store).get(), stored.get());
    EXPECT_EQ(stored->name(), user);
    EXPECT_TRUE(eraseKeychain(u"Corvat"_s, user));
}

// A token the keychain would not take is a failed sign-in: nothing of the account is recorded.
// (The Secret Service cannot be made to refuse a write here, so this writer stands in for it.)
TEST_F(LoginWindowControllerTest, AFailedKeychainWriteIsAFailedSignIn) {
    const QString user = freshUser();
    server.serve(kTokenPath, recordedToken());
    int writes = 0;
    // Answers with false from inside the call, so the controller also has to cope with a writer
    // that calls back before it returns.
    controller->setKeychainWriter([&](const QString&, const QString& service, const QString& account, auto done) {
        ++writes;
        EXPECT_EQ(service, QStringLiteral("Corvat"));
        EXPECT_EQ(account, user);
        done(false);
    });
    type(user, u"secret"_s);
    controller->login();
    ASSERT_TRUE(waitUntil([&] { return failed == 1; }, 10000));
    // One attempt and no retry.
    EXPECT_EQ(writes, 1);
    EXPECT_EQ(controller->errorLabel()->text(), StringTable::text("Login_Unknow_error"));
    EXPECT_TRUE(controller->loginWindow()->isVisible());
    EXPECT_TRUE(fieldsEditable());
    EXPECT_EQ(users(), 0);
    EXPECT_FALSE(CVTDefaults::suite()->stringForKey(CVTDefaultsUsername));
    // The service did accept the password, yet the client must not keep a token that the keychain
    // refused.
    EXPECT_TRUE(context.api->token().isEmpty());
    EXPECT_FALSE(test::readKeychain(u"Corvat"_s, user));
    spin(200);
    EXPECT_EQ(succeeded, 0);
}

// Covers the way back from a running sign-in: the animation, the button, the fields and the focus
// return, and nothing of the account is recorded.
TEST_F(LoginWindowControllerTest, ARefusalPutsTheButtonAndTheStripBack) {
    const QString user = freshUser();
    server.serve(kTokenPath, refusal());
    type(user, u"wrong"_s);
    controller->login();
    EXPECT_EQ(controller->colorCycle()->state(), QAbstractAnimation::Running);
    // Right after the start the strip shows the first colour of the cycle and no longer its own.
    EXPECT_EQ(controller->rightView()->shownColor(), QColor(46, 204, 113));
    ASSERT_TRUE(waitUntil([&] { return failed == 1; }, 10000));

    EXPECT_EQ(controller->errorLabel()->text(), StringTable::text("Login_Wrong_Username"));
    EXPECT_EQ(controller->loginButton()->x(), 19);
    EXPECT_EQ(bottomLeftFrame(controller->loginButton()), QRect(19, 63, 13, 15));
    // The button is back in place when the failure is reported, but its opacity may still be on
    // its way to 1.0, so it gets up to two seconds.
    EXPECT_TRUE(waitUntil([&] { return controller->loginButtonAlpha() == 1.0; }, 2000));
    EXPECT_EQ(controller->colorCycle()->state(), QAbstractAnimation::Stopped);
    // With no presentation colour left, shownColor gives the strip's own colour again. A leftover
    // value would keep the strip in a colour of the stopped cycle.
    EXPECT_FALSE(controller->rightView()->presentationColor().has_value());
    EXPECT_EQ(controller->rightView()->shownColor(), kStripColor);
    EXPECT_TRUE(fieldsEditable());
    // The password is what has to be typed again, so the focus goes there and not to the user
    // name.
    EXPECT_EQ(focused(), controller->passwordField());
    EXPECT_FALSE(controller->isSigningIn());
    EXPECT_TRUE(controller->loginWindow()->isVisible());
    EXPECT_EQ(users(), 0);
    EXPECT_FALSE(CVTDefaults::suite()->contains(CVTDefaultsUsername));
    EXPECT_EQ(test::readKeychain(u"Corvat"_s, user), std::nullopt);
    EXPECT_EQ(succeeded, 0);
}

TEST_F(LoginWindowControllerTest, AStalledSignInEndsWithTheClientsTimeout) {
    Response silent;
    silent.neverAnswer = true;
    server.serve(kTokenPath, silent);
    // Cuts the client's timeout to 300 ms, far below the 5 seconds waited here. The window has no
    // time limit at work in this test other than the client's.
    context.api->httpClient().setTimeoutMs(300);
    type(u"maciej"_s, u"secret"_s);
    controller->login();
    ASSERT_TRUE(waitUntil([&] { return failed == 1; }, 5000));
    EXPECT_EQ(controller->errorLabel()->text(), StringTable::text("Login_Unknow_error"));
    EXPECT_TRUE(fieldsEditable());
    EXPECT_FALSE(controller->isSigningIn());
    EXPECT_EQ(succeeded, 0);
}

// Tries five further ways to start while the first request is pending: a second call, Return in
// either field, a click, and Space on the button.
TEST_F(LoginWindowControllerTest, OnlyOneSignInRunsAtATime) {
    const QString user = freshUser();
    Response slow = recordedToken();
    // Holds the answer back so that the attempts below fall inside the running sign-in.
    slow.delayMs = 400;
    server.serve(kTokenPath, slow);
    type(user, u"secret"_s);
    controller->login();
    ASSERT_TRUE(controller->isSigningIn());
    controller->login();
    QTest::keyClick(controller->passwordField(), Qt::Key_Return);
    QTest::keyClick(controller->usernameField(), Qt::Key_Return);
    controller->loginButton()->click();
    QTest::keyClick(controller->loginButton(), Qt::Key_Space);
    ASSERT_TRUE(waitUntil([&] { return succeeded == 1; }, 10000));
    // Longer than the 400 ms delay, so the answer to a second request would have come in by the
    // time the counts are read.
    spin(500);
    EXPECT_EQ(server.requestCount(kTokenPath), 1);
    EXPECT_EQ(users(), 1);
    EXPECT_EQ(succeeded, 1);
    EXPECT_EQ(failed, 0);
    EXPECT_TRUE(eraseKeychain(u"Corvat"_s, user));
}

enum class Field { User, Password };
// None stands for a window in which no child has the focus; it is compared as a null pointer.
enum class Focus { User, Password, Button, None };

// One key press and its outcome. signsIn also tells the loop whether it has to wait for a sign-in
// to end before the next row.
struct KeyRow {
    const char* name;
    Field in;
    QString user;
    QString password;
    Qt::Key key;
    Focus focus;
    bool signsIn;
};

// The server refuses, so the window stays open after a sign-in and can serve the rows that follow.
TEST_F(LoginWindowControllerTest, TabAndReturnFollowTheirRules) {
    server.serve(kTokenPath, refusal());
    // Tab goes back and forth between the two fields and leaves the button out. Return moves to
    // the field that is empty and signs in when both are filled. A user name of spaces is a case
    // between: it does not hold the focus as an empty one does, yet no sign-in starts. One row
    // uses Key_Enter, the keypad's key, which has to act like Return.
    const KeyRow rows[] = {
        {"tab in user", Field::User, u""_s, u""_s, Qt::Key_Tab, Focus::Password, false},
        {"tab in password", Field::Password, u"a"_s, u"b"_s, Qt::Key_Tab, Focus::User, false},
        {"return, user empty", Field::User, u""_s, u"secret"_s, Qt::Key_Return, Focus::User, false},
        {"return, password empty", Field::User, u"maciej"_s, u""_s, Qt::Key_Return, Focus::Password, false},
        {"return, user of spaces", Field::User, u"   "_s, u"secret"_s, Qt::Key_Return, Focus::None, false},
        {"return in user, both there", Field::User, u"maciej"_s, u"secret"_s, Qt::Key_Enter, Focus::Button, true},
        {"return in password, empty", Field::Password, u"maciej"_s, u""_s, Qt::Key_Return, Focus::Password, false},
        {"return in password, user empty", Field::Password, u""_s, u"secret"_s, Qt::Key_Return, Focus::User, false},
        {"return in password, both there", Field::Password, u"maciej"_s, u"secret"_s, Qt::Key_Return, Focus::Button,
         true},
    };
    for (const KeyRow& row : rows) {
        SCOPED_TRACE(row.name);
        type(row.user, row.password);
        QLineEdit* field = row.in == Field::User ? controller->usernameField() : controller->passwordField();
        field->setFocus();
        // The outcome is read from where the focus ends up, so it has to be known where it began.
        ASSERT_EQ(focused(), field);
        QTest::keyClick(field, row.key);
        QWidget* expected = nullptr;
        switch (row.focus) {
        case Focus::User: expected = controller->usernameField(); break;
        case Focus::Password: expected = controller->passwordField(); break;
        case Focus::Button: expected = controller->loginButton(); break;
        case Focus::None: break;
        }
        EXPECT_EQ(focused(), expected);
        EXPECT_EQ(controller->isSigningIn(), row.signsIn);
        // The keys were consumed: the texts are as they were.
        EXPECT_EQ(controller->usernameField()->text(), row.user);
        EXPECT_EQ(controller->passwordField()->text(), row.password);
        // The next row would otherwise find the fields locked and its Return ignored. The focus
        // that the refusal sets does not matter, since every row sets its own.
        if (row.signsIn) {
            ASSERT_TRUE(waitUntil([&] { return !controller->isSigningIn(); }, 5000));
        }
    }
    // Two rows sign in, so two requests in all; the other seven must not have sent one.
    EXPECT_EQ(server.requestCount(kTokenPath), 2);
    // Any other command is left to the field.
    EXPECT_FALSE(controller->doCommand(controller->usernameField(), LoginWindowController::Command::Other));
    controller->usernameField()->clear();
    controller->usernameField()->setFocus();
    // Plain letters pass through the controller's key handling and reach the field.
    QTest::keyClicks(controller->usernameField(), u"ab"_s);
    EXPECT_EQ(controller->usernameField()->text(), u"ab"_s);
}

}  // namespace
