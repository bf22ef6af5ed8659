/*
 * Checks the suggested tags of the editor, from the arithmetic that places the buttons to the
 * clicks, shortcuts and completions that use them. Apart from the pure layout test, each test sets
 * the server's answer before showing an editor, then waits until the expected number of buttons
 * exists, because the answer arrives later through the event loop. Clicks must end as tokens in
 * the tag field, and an answer for an editor that is gone must change nothing.
 */
#include "editor/CVTUpdatePostWindowController.h"
#include "editor/SuggestionLayout.h"
#include "editor/TagTokenField.h"

#include "EditorTestContext.h"

#include "controls/HNRoundButton.h"

#include "support/TestUtil.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include <set>

using namespace Qt::StringLiterals;

using namespace corvat;
using namespace corvat::test;

namespace {

PostDraft pageWithUrl() {
    PostDraft draft;
    draft.url = QStringLiteral("https://pinboard.in/");
    draft.title = QStringLiteral("Pinboard");
    return draft;
}

// Two more than the ten digit shortcuts, and too wide together for a single row.
QStringList twelveTitles() {
    QStringList titles;
    for (int i = 1; i <= 12; ++i) titles.append(QStringLiteral("suggested-tag-%1").arg(i));
    return titles;
}

QStringList buttonTitles(const CVTUpdatePostWindowController& editor) {
    QStringList titles;
    for (const HNRoundButton* button : editor.suggestionButtons()) titles.append(button->text());
    return titles;
}

}  // namespace

TEST(SuggestionLayout, RowsStartAtTheTagFieldAndWrapBeforeXFourHundred) {
    struct Row {
        const char* name;
        QList<int> widths;
        QList<QRect> frames;
        int growth;
    };
    // The y values here count upwards from the window's bottom. The first row lies at 112 - 14 -
    // 16 = 82, and each further row is 25 lower.
    const QPoint origin(90, 112);
    // A row may end exactly at 400: 90 + 100 + 100 + 110 fits. In the second case 90 + 150 + 150 =
    // 390, and 20 more would reach 410, so the third button wraps. The growth is 10 plus 25 for
    // each row after the first, and an empty first row counts too: a width of 320 ends at 410,
    // wraps at once and gives 35.
    const QList<Row> rows{
        {"one row", {100, 100, 110}, {{90, 82, 100, 16}, {190, 82, 100, 16}, {290, 82, 110, 16}}, 10},
        {"two rows", {150, 150, 20}, {{90, 82, 150, 16}, {240, 82, 150, 16}, {90, 57, 20, 16}}, 35},
        {"three rows", {300, 300, 300}, {{90, 82, 300, 16}, {90, 57, 300, 16}, {90, 32, 300, 16}}, 60},
        {"a first title too wide leaves the first row empty", {320}, {{90, 57, 320, 16}}, 35},
        {"nothing to lay out", {}, {}, 10},
    };
    for (const Row& row : rows) {
        const SuggestionLayout::Result result = SuggestionLayout::layOut(origin, row.widths);
        EXPECT_EQ(result.frames, row.frames) << row.name;
        EXPECT_EQ(result.growth, row.growth) << row.name;
    }
    // Turns the frame into Qt's top-down coordinates for a window 330 high: 330 - 82 - 16 = 232.
    EXPECT_EQ(SuggestionLayout::fromBottomLeft(QRect(90, 82, 100, 16), 330), QRect(90, 232, 100, 16));
}

TEST(SuggestionButtons, TwelveTitlesGiveCtrlDigitsToTheFirstTenAndGrowTheWindowByRows) {
    EditorTestContext context;
    context.serveSuggestions(twelveTitles());
    CVTUpdatePostWindowController editor(context, pageWithUrl(), CVTUpdateType::Add);
    editor.showAndCenter();
    // Taken before the suggestions arrive, as the base for the growth checked below.
    const int height = editor.window()->height();
    EXPECT_TRUE(editor.suggestLabel()->isHidden());
    ASSERT_TRUE(waitUntil([&] { return editor.suggestionButtons().size() == 12; }));
    EXPECT_FALSE(editor.suggestLabel()->isHidden());
    EXPECT_EQ(buttonTitles(editor), twelveTitles());

    const QList<HNRoundButton*> buttons = editor.suggestionButtons();
    // The tenth button gets the digit 0, as on the keyboard's number row; the last two get no
    // shortcut.
    const QStringList shortcuts{u"Ctrl+1"_s, u"Ctrl+2"_s, u"Ctrl+3"_s, u"Ctrl+4"_s, u"Ctrl+5"_s, u"Ctrl+6"_s,
                                u"Ctrl+7"_s, u"Ctrl+8"_s, u"Ctrl+9"_s, u"Ctrl+0"_s, u""_s,       u""_s};
    for (qsizetype i = 0; i < buttons.size(); ++i)
        EXPECT_EQ(buttons[i]->shortcut().toString(QKeySequence::PortableText), shortcuts[i]) << i;

    // Rows start at the tag field's left edge, 14 below it, buttons side by side, none past 400.
    const QRect tagFrame = editor.tagField()->geometry();
    // QRect::bottom() is the last row inside the rectangle, hence the 1 before the gap of 14.
    EXPECT_EQ(buttons[0]->geometry().topLeft(), QPoint(tagFrame.x(), tagFrame.bottom() + 1 + 14));
    std::set<int> rowTops;
    for (qsizetype i = 0; i < buttons.size(); ++i) {
        const QRect frame = buttons[i]->geometry();
        EXPECT_EQ(frame.height(), 16);
        EXPECT_LE(frame.right() + 1, 400);
        rowTops.insert(frame.y());
        if (i == 0) continue;
        const QRect before = buttons[i - 1]->geometry();
        if (frame.y() == before.y()) {
            EXPECT_EQ(frame.x(), before.right() + 1) << i;
        } else {
            EXPECT_EQ(frame.x(), tagFrame.x()) << i;
            EXPECT_EQ(frame.y(), before.y() + 25) << i;
            // A wrap must have been necessary: the button would have passed 400 had it stayed in
            // the row before.
            EXPECT_GT(before.right() + 1 + frame.width(), 400) << i;
        }
    }
    // Widths depend on the font, so the number of rows is counted, not assumed; at least two are
    // needed to test the growth by rows.
    ASSERT_GE(rowTops.size(), 2u);
    const int growth = 10 + 25 * int(rowTops.size() - 1);
    // Waited for, since the window need not have its final height as soon as the buttons exist.
    ASSERT_TRUE(waitUntil([&] { return editor.window()->height() == height + growth; }));
    // The check boxes and the buttons below keep their distance from the bottom.
    EXPECT_EQ(editor.saveButton()->geometry().bottom() + 1, editor.window()->height() - 12);

    // Ctrl-2 clicks the second suggestion.
    editor.window()->activateWindow();
    // Qt delivers shortcuts to the active window, so the key press must wait for that.
    ASSERT_TRUE(QTest::qWaitForWindowActive(editor.window()));
    QTest::keyClick(editor.window(), Qt::Key_2, Qt::ControlModifier);
    // A shortcut clicks the button the animated way, a moment later.
    EXPECT_TRUE(waitUntil([&] { return !editor.tagField()->tokens().isEmpty(); }));
    EXPECT_EQ(editor.tagField()->tokens(), QStringList{u"suggested-tag-2"_s});
}

// Titles are compared by case: the second web is dropped but Web keeps its own button, which makes
// three out of four, in order of first appearance.
TEST(SuggestionButtons, ARepeatedTitleGetsOneButtonAndClicksAddEachTitleOnce) {
    EditorTestContext context;
    context.serveSuggestions({u"web"_s, u"tools"_s, u"web"_s, u"Web"_s});
    PostDraft draft = pageWithUrl();
    draft.tags = {u"tools"_s};
    CVTUpdatePostWindowController editor(context, draft, CVTUpdateType::Edit);
    editor.showAndCenter();
    ASSERT_TRUE(waitUntil([&] { return editor.suggestionButtons().size() == 3; }));
    EXPECT_EQ(buttonTitles(editor), (QStringList{u"web"_s, u"tools"_s, u"Web"_s}));
    // Each distinct title once, in reverse of the answer's order.
    EXPECT_EQ(editor.remoteSuggestTags(), (QStringList{u"Web"_s, u"tools"_s, u"web"_s}));

    // tools is already a token of the draft, so this click adds nothing; of the two clicks on web,
    // just the first counts.
    QTest::mouseClick(editor.suggestionButtons()[1], Qt::LeftButton);
    EXPECT_EQ(editor.tagField()->tokens(), QStringList{u"tools"_s});
    QTest::mouseClick(editor.suggestionButtons()[0], Qt::LeftButton);
    QTest::mouseClick(editor.suggestionButtons()[0], Qt::LeftButton);
    EXPECT_EQ(editor.tagField()->tokens(), (QStringList{u"tools"_s, u"web"_s}));
}

TEST(SuggestionButtons, ClickingASuggestionLeavesTheTypingInTheTagField) {
    EditorTestContext context;
    context.serveSuggestions({u"web"_s, u"tools"_s});
    CVTUpdatePostWindowController editor(context, pageWithUrl(), CVTUpdateType::Add);
    editor.showAndCenter();
    ASSERT_TRUE(waitUntil([&] { return editor.suggestionButtons().size() == 2; }));
    editor.window()->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(editor.window()));
    editor.tagField()->setFocus();
    // Kept to compare after the click, which must not move the focus to the button.
    QWidget* typingInto = editor.window()->focusWidget();
    ASSERT_EQ(typingInto, editor.tagField()->lineEdit());

    QTest::mouseClick(editor.suggestionButtons()[0], Qt::LeftButton);
    EXPECT_EQ(editor.tagField()->tokens(), QStringList{u"web"_s});
    EXPECT_EQ(editor.window()->focusWidget(), typingInto);
    // Typing goes on into the tag field, as the window system delivers it: to the focus widget.
    QTest::keyClicks(editor.window()->focusWidget(), QStringLiteral("news "));
    EXPECT_EQ(editor.tagField()->tokens(), (QStringList{u"web"_s, u"news"_s}));
}

// The stored titles are there as soon as the editor is made; the service's titles join them in
// front once the answer comes.
TEST(SuggestionButtons, TheRecordedAnswerFeedsTheCompletionBeforeTheStoredTitles) {
    EditorTestContext context;
    context.storeTags({u"Bookmarks"_s, u"booking"_s, u"social"_s});
    context.server.serve("/v1/posts/suggest", TestHttpServer::Response::fromRecording(
                                                  fixture(u"service-recordings/posts-suggest-99dfe8.json"_s)));
    CVTUpdatePostWindowController editor(context, pageWithUrl(), CVTUpdateType::Add);
    EXPECT_EQ(editor.localSuggestTags(), (QStringList{u"Bookmarks"_s, u"booking"_s, u"social"_s}));
    EXPECT_EQ(editor.completionsForSubstring(u"boo"_s), (QStringList{u"Bookmarks"_s, u"booking"_s}));
    editor.showAndCenter();
    ASSERT_TRUE(waitUntil([&] { return editor.suggestionButtons().size() == 10; }));
    EXPECT_EQ(editor.suggestionButtons().last()->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_0));
    editor.tagField()->setTokens({u"bookmark"_s});
    // Matching ignores case, but the results do not merge by it: bookmarks from the service and
    // Bookmarks from the store both appear. The token bookmark already in the field is not
    // offered.
    EXPECT_EQ(editor.completionsForSubstring(u"BOO"_s),
              (QStringList{u"bookmarks"_s, u"bookmarks_bar"_s, u"bookmarking"_s, u"Bookmarks"_s, u"booking"_s}));
}

// The draft given at construction decides whether suggestions are asked for; a URL entered
// afterwards sends no request. The list then has no value at all, which differs from an empty
// answer.
TEST(SuggestionButtons, AnEditorWithoutUrlAsksNothing) {
    EditorTestContext context;
    context.serveSuggestions({u"web"_s});
    CVTUpdatePostWindowController editor(context, PostDraft{}, CVTUpdateType::Add);
    editor.showAndCenter();
    editor.urlField()->setText(u"https://pinboard.in/"_s);
    spin(100);
    EXPECT_EQ(context.server.requestCount("/v1/posts/suggest"), 0);
    EXPECT_FALSE(editor.remoteSuggestTags());
}

TEST(SuggestionButtons, AnAnswerForAClosedOrDroppedEditorIsDropped) {
    EditorTestContext context;
    // The delay keeps both requests open long enough to close one editor and destroy the other
    // before the answers come.
    context.serveSuggestions({u"web"_s, u"tools"_s}, 200);

    CVTUpdatePostWindowController closed(context, pageWithUrl(), CVTUpdateType::Add);
    closed.showAndCenter();
    const QSize size = closed.window()->size();
    auto dropped = std::make_unique<CVTUpdatePostWindowController>(context, pageWithUrl(), CVTUpdateType::Add);
    dropped->showAndCenter();
    // Both requests must have reached the server first, or there would be no late answer to drop.
    ASSERT_TRUE(waitUntil([&] { return context.server.requestCount("/v1/posts/suggest") == 2; }));
    closed.close();
    dropped.reset();

    // A newer editor still gets its own answer.
    CVTUpdatePostWindowController newer(context, pageWithUrl(), CVTUpdateType::Add);
    newer.showAndCenter();
    ASSERT_TRUE(waitUntil([&] { return newer.suggestionButtons().size() == 2; }));
    // Longer than the delay of 200, so the late answers have had their chance to arrive before the
    // closed editor is checked.
    spin(300);
    EXPECT_FALSE(closed.remoteSuggestTags());
    EXPECT_TRUE(closed.suggestionButtons().isEmpty());
    EXPECT_TRUE(closed.suggestLabel()->isHidden());
    EXPECT_EQ(closed.window()->size(), size);
}
