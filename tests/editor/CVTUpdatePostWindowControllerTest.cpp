/*
 * Drives the bookmark editor window through its own widgets and checks what the user sees, what
 * the finish and cancel handlers receive, and what reaches the service. A test makes its
 * EditorTestContext first, then sets the add-mode settings or the server's answers it needs, and
 * makes the editor last, because the editor takes its starting state from the settings, the draft
 * and the mode. The two save tests add a PostSaver behind the finish handler, so one click on Save
 * runs from the fields through a PostDraft to the requests the test server records. The remaining
 * tests stop at the editor and count handler calls.
 */
#include "editor/CVTUpdatePostWindowController.h"
#include "editor/TagTokenField.h"

#include "EditorTestContext.h"

#include "store/PostSaver.h"

#include "platform/StringTable.h"

#include "support/PixelCheck.h"
#include "support/TestUtil.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QVariantAnimation>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

using namespace corvat;
using namespace corvat::test;

namespace {

// Sets just the URL and the title, so tags, flags and creation time stay at the defaults of
// PostDraft.
PostDraft capturedPage() {
    PostDraft draft;
    draft.url = QStringLiteral("https://example.org/page");
    draft.title = QStringLiteral("An example page");
    return draft;
}

// Gives every field a value the tests can tell from a default: markup that must stay literal text,
// a repeated tag that must show once, both flags set against an ordinary shared and read bookmark,
// and a creation time that no field shows but that Save must carry through.
PostDraft storedPrivateUnreadPost() {
    PostDraft draft = capturedPage();
    draft.desc = QStringLiteral("notes <b>as typed</b>");
    draft.tags = {u"web"_s, u"tools"_s, u"web"_s};
    draft.shared = false;
    draft.toread = true;
    draft.createdTime = 1423808879;
    return draft;
}

// The shake is found by the object name of an animation parented directly to the window; looking
// at direct children keeps an animation inside one of the widgets from counting. A window without
// such an animation gives false, as does one whose animation has stopped.
bool isShaking(QWidget* window) {
    const auto* animation = window->findChild<QVariantAnimation*>(u"frameOrigin"_s, Qt::FindDirectChildrenOnly);
    return animation && animation->state() == QAbstractAnimation::Running;
}

}  // namespace

// With an empty draft in add mode, the fields start blank, the boxes follow the settings, and the
// focus goes to the URL, the first thing the user has to supply.
TEST(CVTUpdatePostWindowController, AddModeWithoutPostShowsEmptyFieldsAndFollowsTheSettings) {
    EditorTestContext context;
    struct Row {
        bool makePrivate;
        bool makeUnread;
    };
    // All four combinations are tried, so a box wired to the other one's setting fails in the two
    // mixed rows.
    for (const Row row : {Row{false, false}, Row{true, false}, Row{false, true}, Row{true, true}}) {
        // This has to come before the editor is made: the boxes are read right after construction,
        // without the window being shown.
        setNewPostDefaults(row.makePrivate, row.makeUnread);
        CVTUpdatePostWindowController editor(context, PostDraft{}, CVTUpdateType::Add);
        EXPECT_EQ(editor.window()->windowTitle(), StringTable::text("Update_Window_Add_Post"));
        EXPECT_TRUE(editor.urlField()->text().isEmpty());
        EXPECT_TRUE(editor.titleField()->text().isEmpty());
        EXPECT_TRUE(editor.descView()->toPlainText().isEmpty());
        EXPECT_TRUE(editor.tagField()->tokens().isEmpty());
        EXPECT_EQ(editor.privateCheckbox()->isChecked(), row.makePrivate);
        EXPECT_EQ(editor.toReadCheckbox()->isChecked(), row.makeUnread);
        // focusWidget() names the child that would receive the keys even while the window is
        // hidden, so this needs no active window.
        EXPECT_EQ(editor.window()->focusWidget(), editor.urlField());
    }
}

// A page that brings its URL and title leaves just the tags to type, so the focus starts there.
// The unread box shows which source wins: the draft says true, the setting says false, and the box
// ends up off.
TEST(CVTUpdatePostWindowController, AddModeWithACapturedPageGoesToTheTagsAndIgnoresTheDraftsFlags) {
    EditorTestContext context;
    setNewPostDefaults(true, false);
    PostDraft draft = capturedPage();
    draft.shared = false;
    draft.toread = true;
    CVTUpdatePostWindowController editor(context, draft, CVTUpdateType::Add);
    EXPECT_EQ(editor.urlField()->text(), u"https://example.org/page"_s);
    EXPECT_EQ(editor.titleField()->text(), u"An example page"_s);
    EXPECT_TRUE(editor.privateCheckbox()->isChecked());
    EXPECT_FALSE(editor.toReadCheckbox()->isChecked());
    // The focus sits on the line edit inside the tag field, not on the field widget itself.
    EXPECT_EQ(editor.window()->focusWidget(), editor.tagField()->lineEdit());
}

// The private box is the inverse of shared, while the unread box follows toread directly. Flags
// that are unset leave both boxes off, even when both settings are on.
TEST(CVTUpdatePostWindowController, EditModeShowsTheBookmarksOwnFlagsWhateverTheSettings) {
    EditorTestContext context;
    struct Row {
        std::optional<bool> shared;
        std::optional<bool> toread;
        bool privateOn;
        bool unreadOn;
    };
    const QList<Row> rows{{false, true, true, true}, {true, false, false, false}, {{}, {}, false, false}};
    // Every row runs under both values of the settings, so a box that followed them would fail in
    // one of the two passes.
    for (const bool settings : {false, true}) {
        setNewPostDefaults(settings, settings);
        for (const Row& row : rows) {
            PostDraft draft = storedPrivateUnreadPost();
            draft.shared = row.shared;
            draft.toread = row.toread;
            CVTUpdatePostWindowController editor(context, draft, CVTUpdateType::Edit);
            EXPECT_EQ(editor.window()->windowTitle(), StringTable::text("Update_Window_Edit_Post"));
            EXPECT_EQ(editor.privateCheckbox()->isChecked(), row.privateOn);
            EXPECT_EQ(editor.toReadCheckbox()->isChecked(), row.unreadOn);
            EXPECT_EQ(editor.descView()->toPlainText(), u"notes <b>as typed</b>"_s);
            // The draft holds web, tools, web; the field keeps the first web and drops the repeat.
            EXPECT_EQ(editor.tagField()->tokens(), (QStringList{u"web"_s, u"tools"_s}));
        }
    }
}

// Follows one save all the way: the click hides the window and builds a draft, the handler passes
// it to the saver, and the saver sends posts/add and then asks posts/get for the stored bookmark.
TEST(CVTUpdatePostWindowController, SaveSendsTheTrimmedFieldsThroughTheSaver) {
    EditorTestContext context;
    context.storeTags({u"design"_s});
    context.server.serve("/v1/posts/add", TestHttpServer::Response::fromRecording(
                                              fixture(u"service-recordings/posts-add-362061.json"_s)));
    context.server.serve("/v1/posts/get", TestHttpServer::Response::fromRecording(
                                              fixture(u"service-recordings/posts-get-ca7782.json"_s)));

    // Declared before the editor because the finish handler keeps a reference to it; locals are
    // destroyed in reverse order, so the editor and its handler go first.
    PostSaver saver(context);
    CVTUpdatePostWindowController editor(context, storedPrivateUnreadPost(), CVTUpdateType::Edit);
    std::optional<PostDraft> finished;
    int cancels = 0;
    editor.setFinishHandler([&finished, &saver](const PostDraft& draft) {
        finished = draft;
        saver.save(draft);
    });
    editor.setCancelHandler([&cancels] { ++cancels; });
    editor.showAndCenter();
    // The URL and the title are trimmed, so this title becomes empty. The description is not: its
    // leading and trailing spaces must arrive unchanged.
    editor.urlField()->setText(u"  http://notavalidwebsite.com/ \n"_s);
    editor.titleField()->setText(u" \t "_s);
    editor.descView()->setPlainText(u"  kept as typed  "_s);
    editor.toReadCheckbox()->setChecked(false);
    // Tags are compared by case, so design and Design both stay.
    editor.tagField()->setTokens({u"design"_s, u"Design"_s});
    // No separator is typed after newtag, so it is still loose text when Save is clicked; it must
    // become the third tag and not be lost.
    QTest::keyClicks(editor.tagField()->lineEdit(), u"newtag"_s);

    QTest::mouseClick(editor.saveButton(), Qt::LeftButton);
    EXPECT_FALSE(editor.window()->isVisible());
    EXPECT_EQ(cancels, 0);
    // Stops the test here when the handler never ran, since the lines below read through the
    // optional.
    ASSERT_TRUE(finished);
    EXPECT_EQ(finished->url, u"http://notavalidwebsite.com/"_s);
    EXPECT_EQ(finished->title, u""_s);
    EXPECT_EQ(finished->desc, u"  kept as typed  "_s);
    // Nobody touched the private box, so this is the draft's own value read back through the box.
    EXPECT_EQ(finished->shared, false);
    EXPECT_EQ(finished->toread, false);
    EXPECT_EQ(finished->tags, (QStringList{u"design"_s, u"Design"_s, u"newtag"_s}));
    EXPECT_EQ(finished->createdTime, 1423808879);

    // The saver asks posts/get after posts/add, so once that request is counted the add is already
    // on record and its fields can be read.
    ASSERT_TRUE(waitUntil([&] { return context.server.requestCount("/v1/posts/get") == 1; }));
    QMap<QString, QString> form;
    for (const TestHttpServer::Request& request : context.server.requests()) {
        if (request.path != "/v1/posts/add") continue;
        for (const auto& [name, value] : request.queryItems()) form.insert(name, value);
    }
    EXPECT_EQ(context.server.requestCount("/v1/posts/add"), 1);
    EXPECT_EQ(form.value(u"url"_s), u"http://notavalidwebsite.com/"_s);
    // The draft carries an empty title, but the service is sent this placeholder: the replacement
    // happens when the request is built, not in the editor.
    EXPECT_EQ(form.value(u"description"_s), QString::fromUtf8("无标题"));
    EXPECT_EQ(form.value(u"extended"_s), u"  kept as typed  "_s);
    EXPECT_EQ(form.value(u"shared"_s), u"no"_s);
    EXPECT_EQ(form.value(u"toread"_s), u"no"_s);
    // The tags are joined in field order with a space after each one, the last included.
    EXPECT_EQ(form.value(u"tags"_s), u"design Design newtag "_s);
    // The draft has a creation time, so the request carries dt; its exact text is not checked
    // here.
    EXPECT_TRUE(form.contains(u"dt"_s));
    EXPECT_TRUE(context.userNotifications.isEmpty());
}

// Covers the other side of the private box: off must give shared true and go out as yes. The draft
// is read without showing the window or clicking Save.
TEST(CVTUpdatePostWindowController, PrivateBoxOffSendsShared) {
    EditorTestContext context;
    CVTUpdatePostWindowController editor(context, capturedPage(), CVTUpdateType::Add);
    editor.titleField()->setText(u"  Padded title  "_s);
    editor.toReadCheckbox()->setChecked(true);
    const std::optional<PostDraft> draft = editor.draftFromInput();
    ASSERT_TRUE(draft);
    EXPECT_EQ(draft->title, u"Padded title"_s);
    EXPECT_EQ(draft->shared, true);
    EXPECT_EQ(draft->toread, true);
    QMap<QString, QString> form;
    // The parameters are built but not sent, so the wire values can be checked without any answer
    // from the server.
    for (const auto& [name, value] : context.api->addPostParameters(*draft)) form.insert(name, value.toString());
    EXPECT_EQ(form.value(u"shared"_s), u"yes"_s);
    EXPECT_EQ(form.value(u"toread"_s), u"yes"_s);
    EXPECT_EQ(form.value(u"description"_s), u"Padded title"_s);
}

// A URL that is empty after trimming ends the save before any handler runs. The window stays open
// and the raw text stays in the field, blanks included.
TEST(CVTUpdatePostWindowController, SaveWithABlankUrlKeepsTheWindowAndWhatWasTypedAndShakes) {
    EditorTestContext context;
    for (const QString& url : {QString(), QStringLiteral(" \t\n ")}) {
        CVTUpdatePostWindowController editor(context, PostDraft{}, CVTUpdateType::Add);
        // Both handlers raise the same counter, so zero proves that neither ran.
        int handlers = 0;
        editor.setFinishHandler([&handlers](const PostDraft&) { ++handlers; });
        editor.setCancelHandler([&handlers] { ++handlers; });
        editor.showAndCenter();
        editor.urlField()->setText(url);
        editor.titleField()->setText(u"Typed title"_s);
        editor.descView()->setPlainText(u"typed notes"_s);
        editor.tagField()->setTokens({u"kept"_s});

        editor.create();
        EXPECT_TRUE(editor.window()->isVisible());
        // Checked straight after create(), because the animation stops by itself and would no
        // longer count as running later.
        EXPECT_TRUE(isShaking(editor.window()));
        EXPECT_EQ(handlers, 0);
        EXPECT_EQ(editor.urlField()->text(), url);
        EXPECT_EQ(editor.titleField()->text(), u"Typed title"_s);
        EXPECT_EQ(editor.descView()->toPlainText(), u"typed notes"_s);
        EXPECT_EQ(editor.tagField()->tokens(), QStringList{u"kept"_s});
    }
    // Gives a request sent by mistake time to arrive. The list must be entirely empty: these
    // editors were made without a URL, so they ask for no suggestions either.
    spin(50);
    EXPECT_TRUE(context.server.requests().isEmpty());
}

// Cancel ends the editor through its own handler, exactly once, and discards the input without
// building a draft for the finish handler.
TEST(CVTUpdatePostWindowController, CancelHidesTheWindowAndRunsOnlyTheCancelHandler) {
    EditorTestContext context;
    CVTUpdatePostWindowController editor(context, capturedPage(), CVTUpdateType::Add);
    int finishes = 0;
    int cancels = 0;
    editor.setFinishHandler([&finishes](const PostDraft&) { ++finishes; });
    editor.setCancelHandler([&cancels] { ++cancels; });
    editor.showAndCenter();
    QTest::mouseClick(editor.cancelButton(), Qt::LeftButton);
    EXPECT_FALSE(editor.window()->isVisible());
    EXPECT_EQ(cancels, 1);
    EXPECT_EQ(finishes, 0);
}

// QWidget::close() returns false when the window ignores the close event, so the returned value is
// the point of this test. Closing this way is neither Save nor Cancel, and neither handler runs.
TEST(CVTUpdatePostWindowController, AClosingTheProgramAsksForIsNotRefused) {
    // Quit closes every window first and gives up when one refuses; the editor lets it go.
    EditorTestContext context;
    CVTUpdatePostWindowController editor(context, capturedPage(), CVTUpdateType::Add);
    int handlers = 0;
    editor.setFinishHandler([&handlers](const PostDraft&) { ++handlers; });
    editor.setCancelHandler([&handlers] { ++handlers; });
    editor.showAndCenter();
    EXPECT_TRUE(editor.window()->close());
    EXPECT_FALSE(editor.window()->isVisible());
    EXPECT_EQ(handlers, 0);
}

// The focus order around the description is title, description, tags. The notes are compared at
// the end, so a tab character inserted by any of the three key presses would show.
TEST(CVTUpdatePostWindowController, TabInTheDescriptionMovesOnWithoutTypingATab) {
    EditorTestContext context;
    CVTUpdatePostWindowController editor(context, capturedPage(), CVTUpdateType::Add);
    editor.showAndCenter();
    editor.descView()->setPlainText(u"notes"_s);

    editor.descView()->setFocus();
    QTest::keyClick(editor.descView(), Qt::Key_Tab);
    EXPECT_EQ(editor.window()->focusWidget(), editor.tagField()->lineEdit());

    editor.descView()->setFocus();
    // Shift+Tab can arrive as Key_Backtab or as Key_Tab with the Shift modifier, depending on the
    // platform; both forms must move back to the title.
    QTest::keyClick(editor.descView(), Qt::Key_Backtab, Qt::ShiftModifier);
    EXPECT_EQ(editor.window()->focusWidget(), editor.titleField());

    editor.descView()->setFocus();
    QTest::keyClick(editor.descView(), Qt::Key_Tab, Qt::ShiftModifier);
    EXPECT_EQ(editor.window()->focusWidget(), editor.titleField());

    EXPECT_EQ(editor.descView()->toPlainText(), u"notes"_s);
}

// A Save the service refuses: the window comes back with every field as it was typed and the
// failure's text drawn below the boxes; Save then goes again, and the accepted one ends it.
TEST(CVTUpdatePostWindowController, RefusedSaveComesBackAsTypedWithTheFailureText) {
    EditorTestContext context;
    // The queue answers in order: the first add is refused with a result code other than done, the
    // second is accepted.
    context.server.serveQueue(
        "/v1/posts/add",
        {TestHttpServer::Response{200, "{\"result_code\":\"missing url\"}"},
         TestHttpServer::Response::fromRecording(fixture(QStringLiteral("service-recordings/posts-add-362061.json")))});
    context.server.serve("/v1/posts/get", TestHttpServer::Response::fromRecording(
                                              fixture(QStringLiteral("service-recordings/posts-get-ca7782.json"))));
    PostSaver saver(context);
    CVTUpdatePostWindowController editor(context, storedPrivateUnreadPost(), CVTUpdateType::Edit);
    int accepted = 0;
    // The handler stays set after the first save, so the second click on Save runs it again with a
    // fresh draft.
    editor.setFinishHandler([&](const PostDraft& draft) {
        PostSaver::Callbacks callbacks;
        callbacks.accepted = [&accepted] { ++accepted; };
        // The refusal reaches the editor as a code; notSavedText() turns it into the sentence and
        // showFailure() brings the window back with it.
        callbacks.refused = [&editor](int code) { editor.showFailure(PostSaver::notSavedText(code)); };
        saver.save(draft, std::move(callbacks));
    });
    editor.showAndCenter();
    EXPECT_FALSE(editor.failureLabel()->isVisible());
    editor.urlField()->setText(QStringLiteral("http://notavalidwebsite.com/"));
    editor.titleField()->setText(QStringLiteral("Edited title"));
    editor.descView()->setPlainText(QStringLiteral("edited notes"));
    editor.privateCheckbox()->setChecked(false);
    editor.tagField()->setTokens({QStringLiteral("web"), QStringLiteral("edited")});

    QTest::mouseClick(editor.saveButton(), Qt::LeftButton);
    EXPECT_FALSE(editor.window()->isVisible());
    // The window was hidden by the click, so its return is the sign that the refusal has come in.
    ASSERT_TRUE(waitUntil([&] { return editor.window()->isVisible(); }));
    EXPECT_EQ(editor.urlField()->text(), QStringLiteral("http://notavalidwebsite.com/"));
    EXPECT_EQ(editor.titleField()->text(), QStringLiteral("Edited title"));
    EXPECT_EQ(editor.descView()->toPlainText(), QStringLiteral("edited notes"));
    EXPECT_FALSE(editor.privateCheckbox()->isChecked());
    // This box was not touched, so it must still show the value the draft came with.
    EXPECT_TRUE(editor.toReadCheckbox()->isChecked());
    EXPECT_EQ(editor.tagField()->tokens(), (QStringList{QStringLiteral("web"), QStringLiteral("edited")}));
    EXPECT_TRUE(editor.failureLabel()->isVisible());
    EXPECT_EQ(editor.failureLabel()->text(),
              QStringLiteral("The bookmark was not saved: the service needs the bookmark's URL."));
    EXPECT_EQ(accepted, 0);
    // The failure is told in the window alone, and a refused bookmark leaves nothing in the store.
    EXPECT_TRUE(context.userNotifications.isEmpty());
    EXPECT_FALSE(Post::findByUrl(*context.store, QStringLiteral("http://notavalidwebsite.com/")));

    // Drawn where the user sees it: below the boxes, in the failure colour, inside the window.
    const QRect label = editor.failureLabel()->geometry();
    EXPECT_TRUE(editor.window()->rect().contains(label));
    EXPECT_GE(label.top(), editor.privateCheckbox()->geometry().bottom());
    const QImage image = editor.window()->grab().toImage();
    // Samples the window colour three pixels to the right of the label, at its middle height, so
    // the text is judged against what is really drawn behind it.
    const QColor background = image.pixelColor(QPoint(label.right() + 3, label.center().y()));
    EXPECT_TRUE(textIs(image, label, background, QColor(192, 57, 43), "failure text"));

    // Takes the second answer of the queue. The old failure text must vanish at the click, before
    // the new result is known.
    QTest::mouseClick(editor.saveButton(), Qt::LeftButton);
    EXPECT_FALSE(editor.window()->isVisible());
    EXPECT_FALSE(editor.failureLabel()->isVisible());
    ASSERT_TRUE(waitUntil([&] { return accepted == 1; }));
    // Waited for apart from the callback, so the test does not depend on the bookmark being stored
    // by the time accepted runs.
    ASSERT_TRUE(waitUntil(
        [&] { return Post::findByUrl(*context.store, QStringLiteral("http://notavalidwebsite.com/")) != nullptr; }));
    EXPECT_FALSE(editor.window()->isVisible());
    // One add for each click: a refused save is not repeated by itself.
    EXPECT_EQ(context.server.requestCount("/v1/posts/add"), 2);
}
