#include "controls/HNRoundButton.h"

#include "controls/DisplayText.h"

#include <QFontDatabase>
#include <QFontMetricsF>
#include <QKeySequence>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

#include <cmath>

namespace corvat {

namespace {

constexpr int kTitleFontSize = 11;
constexpr double kHorizontalPadding = 15.0;
constexpr int kDefaultHeight = 16;

}  // namespace

QFont HNRoundButton::titleFont() {
    QFont font = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
    font.setPixelSize(kTitleFontSize);
    return font;
}

HNRoundButton::HNRoundButton(const QString& title, const QRect& frame, const QColor& backgroundColor,
                             const QColor& textColor, double radius, QWidget* parent)
    : QAbstractButton(parent),
      bgColor_(backgroundColor),
      radius_(radius),
      titleFont_(titleFont()),
      textColor_(textColor),
      alignment_(Qt::AlignHCenter | Qt::AlignTop),
      shownTitle_(displayText(title)) {
    QRect geometry = frame;
    if (geometry.width() == 0) {
        // Widgets are whole pixels: the title's width is rounded up so it never gets clipped.
        const double titleWidth = QFontMetricsF(titleFont_).horizontalAdvance(shownTitle_);
        geometry.setWidth(int(std::ceil(titleWidth + kHorizontalPadding)));
    }
    if (geometry.height() == 0) geometry.setHeight(kDefaultHeight);
    setFont(titleFont_);
    setText(title);
    // The title is drawn as it stands: an "&" in it (a tag from outside) makes no Alt shortcut.
    setShortcut(QKeySequence());
    setGeometry(geometry);
    sizeHint_ = geometry.size();
    setCursor(Qt::PointingHandCursor);
    // A click leaves the keyboard where it was: with the table or the field being typed in.
    setFocusPolicy(Qt::NoFocus);
}

void HNRoundButton::setClickWithOptionKeyCallback(OptionClickCallback callback) {
    clickWithOptionKeyCallback_ = std::move(callback);
}

void HNRoundButton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QRectF r(rect());
    r.setWidth(r.width() - 1);
    QPainterPath pill;
    pill.addRoundedRect(r, radius_, radius_);
    painter.fillPath(pill, bgColor_);

    r.translate(0, 1);
    painter.setFont(titleFont_);
    painter.setPen(textColor_);
    painter.setClipRect(r);
    painter.drawText(r, int(alignment_) | Qt::TextWordWrap, shownTitle_);
}

void HNRoundButton::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton && (event->modifiers() & Qt::AltModifier)) {
        // Not tracked: no press, no release, no clicked(). The callback may delete this button.
        event->accept();
        if (const OptionClickCallback callback = clickWithOptionKeyCallback_) callback(this);
        return;
    }
    QAbstractButton::mousePressEvent(event);
}

}  // namespace corvat
