#pragma once

#include <QString>
#include <QStringView>

namespace corvat {

// Whether shown text keeps its line breaks (a description in a tooltip) or runs on one line.
enum class DisplayLines { Joined, Kept };

// The longest text shown in a row, a pill, a menu or a window title, in UTF-16 units.
inline constexpr qsizetype kDisplayTextLength = 500;

// Text from outside (a bookmark's title or description, a tag) as it is shown on screen:
//  - the explicit bidirectional controls (embeddings, overrides, isolates: U+202A-U+202E and
//    U+2066-U+2069) are left out, so that the text is laid out by its letters alone and cannot
//    reorder what it reads as or what stands beside it;
//  - line breaks become spaces, or one "\n" each when lines are kept; other control characters
//    become spaces;
//  - beyond length it is cut, with an ellipsis. Only the beginning is read, so the cost does not
//    grow with the text.
// What is stored, searched and copied stays the text as it came.
QString displayText(QStringView text, DisplayLines lines = DisplayLines::Joined, qsizetype length = kDisplayTextLength);

}  // namespace corvat
