/*
 * Draws the editor with two suggestions from the test server and compares pixels of the grabbed
 * window with the expected colours of the buttons, their titles and the corners around them.
 */
#include "editor/CVTUpdatePostWindowController.h"

#include "EditorTestContext.h"

#include "controls/HNRoundButton.h"

#include "support/PixelCheck.h"
#include "support/TestUtil.h"

#include <QImage>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

using namespace corvat;
using namespace corvat::test;

namespace {

TEST(EditorRendering, SuggestionButtonsDrawInTheirColours) {
    EditorTestContext context;
    context.serveSuggestions({u"MMMMMM"_s, u"WWWW"_s});
    PostDraft draft;
    draft.url = QStringLiteral("https://pinboard.in/");
    CVTUpdatePostWindowController editor(context, draft, CVTUpdateType::Add);
    editor.showAndCenter();
    ASSERT_TRUE(waitUntil([&] { return editor.suggestionButtons().size() == 2; }));

    const QColor background(22, 160, 133);
    const QColor title(236, 240, 241);
    QWidget* window = editor.window();
    // Grabbed once the buttons exist; all the checks below read this one image.
    const QImage image = window->grab().toImage();
    const QColor windowColour = window->palette().color(QPalette::Window);
    for (HNRoundButton* button : editor.suggestionButtons()) {
        // The image is in window coordinates, so the button's origin has to be mapped out of its
        // parent first.
        const QRect frame(button->mapTo(window, QPoint(0, 0)), button->size());
        EXPECT_EQ(frame.height(), 16);
        EXPECT_TRUE(pixelIs(image, QPoint(frame.left() + 4, frame.center().y()), background, "suggestion background"));
        // The inset of 4 and 2 pixels keeps the rounded corners out of the text check.
        EXPECT_TRUE(textIs(image, frame.adjusted(4, 2, -4, -2), background, title, "suggestion title"));
        // Corner radius 7: the corner shows the window behind it.
        EXPECT_TRUE(pixelIs(image, frame.topLeft(), windowColour, "suggestion's rounded corner", 40));
    }
}

}  // namespace
