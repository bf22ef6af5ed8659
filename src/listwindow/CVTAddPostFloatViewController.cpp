/*
 * Builds a timed banner for one URL, places it over a host widget and removes it with an
 * animation. The timer starts in the constructor, so the waiting time also runs before showIn is
 * called. Timeout and the Add button both end in dismissFloatingView, where dismissed_ lets the
 * first call through. When the slide ends the controller deletes itself, and its destructor
 * deletes the view.
 */
#include "listwindow/CVTAddPostFloatViewController.h"

#include "controls/DisplayText.h"
#include "listwindow/CVTAddPostFloatViewControllerDelegate.h"
#include "listwindow/FilledView.h"
#include "listwindow/ListWindowLayout.h"
#include "platform/StringTable.h"

#include <QEvent>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QLabel>
#include <QPropertyAnimation>
#include <QPushButton>
#include <QWidget>

namespace corvat {

namespace {

constexpr int kInset = 10;
constexpr int kButtonWidth = 60;
constexpr int kButtonHeight = 26;

QFont systemFont(int pixelSize, bool bold) {
    QFont font = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
    font.setPixelSize(pixelSize);
    font.setBold(bold);
    return font;
}

QLabel* plainLabel(QWidget* parent, const QFont& font) {
    auto* label = new QLabel(parent);
    label->setTextFormat(Qt::PlainText);
    label->setFont(font);
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, CVTAddPostFloatViewController::labelColor());
    label->setPalette(palette);
    return label;
}

}  // namespace

CVTAddPostFloatViewController::CVTAddPostFloatViewController(const QString& url, QObject* parent, int dismissAfterMs)
    : QObject(parent), url_(url) {
    view_ = new FilledView(QStringLiteral("CVTAddPostFloatViewController"), backgroundColor());

    hintLabel_ = plainLabel(view_, systemFont(13, true));
    hintLabel_->setText(StringTable::text("Float_Add_Url_Hint"));
    urlLabel_ = plainLabel(view_, systemFont(12, false));
    // Just the tooltip is filled here; the label's own text depends on the width and is set in
    // layoutParts.
    const QString shownUrl = displayText(url, DisplayLines::Kept);
    urlLabel_->setToolTip(QStringLiteral("<p style='white-space:pre-wrap'>%1</p>").arg(shownUrl.toHtmlEscaped()));

    addBtn_ = new QPushButton(StringTable::text("Button_Add"), view_);
    addBtn_->setFocusPolicy(Qt::NoFocus);
    addBtn_->setCursor(Qt::PointingHandCursor);
    addBtn_->setStyleSheet(
        QStringLiteral("QPushButton { color: white; background: transparent; border: 1px solid rgba(255,255,255,0.8);"
                       " border-radius: 4px; }"));
    connect(addBtn_, &QPushButton::clicked, this, &CVTAddPostFloatViewController::add);

    view_->resize(375, kHeight);
    view_->installEventFilter(this);
    // A widget that is not yet shown gets its resize event on being shown, so the first layout is
    // done by hand.
    layoutParts();

    dismissTimer_.setSingleShot(true);
    dismissTimer_.setInterval(dismissAfterMs);
    connect(&dismissTimer_, &QTimer::timeout, this, &CVTAddPostFloatViewController::dismissFloatingView);
    dismissTimer_.start();
}

CVTAddPostFloatViewController::~CVTAddPostFloatViewController() {
    if (host_) host_->removeEventFilter(this);
    // After showIn the host is the view's parent and may have deleted it already; the QPointer is
    // then null and the delete does nothing.
    delete view_.data();
}

void CVTAddPostFloatViewController::showIn(QWidget* host) {
    if (!view_ || !host) return;
    // The banner can move to another host; the old one must stop steering its width.
    if (host_) host_->removeEventFilter(this);
    host_ = host;
    view_->setParent(host);
    view_->setGeometry(ListWindowLayout::bannerFrame(host->width(), kHeight));
    view_->raise();
    view_->show();
    host->installEventFilter(this);
}

void CVTAddPostFloatViewController::add() {
    if (dismissed_) return;
    emit addRequested(url_);
    dismissFloatingView();
}

void CVTAddPostFloatViewController::dismissFloatingView() {
    if (dismissed_) return;
    // The flag is set before the delegate is called, so a dismiss or a click that comes from there
    // or during the slide returns at once.
    dismissed_ = true;
    dismissTimer_.stop();
    addBtn_->setEnabled(false);
    if (view_) {
        auto* slide = new QPropertyAnimation(view_, "geometry", this);
        slide->setDuration(kSlideMs);
        // No start value is set, so the slide begins at the geometry the view has when it starts.
        slide->setEndValue(ListWindowLayout::bannerGoneFrame(view_->geometry()));
        connect(slide, &QPropertyAnimation::finished, this, [this] {
            if (view_) view_->hide();
            // The animation is a child of this object and is still emitting its signal here, so
            // the deletion waits for the event loop.
            deleteLater();
        });
        slide->start(QAbstractAnimation::DeleteWhenStopped);
    } else {
        deleteLater();
    }
    if (delegate_) delegate_->addPostFloatViewDidDisappear(this);
}

// A host resize changes just the view's width; the view's own resize event then comes through here
// too and lays out the parts.
bool CVTAddPostFloatViewController::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::Resize) {
        if (watched == host_ && view_) view_->resize(host_->width(), view_->height());
        else if (watched == view_) layoutParts();
    }
    return QObject::eventFilter(watched, event);
}

void CVTAddPostFloatViewController::layoutParts() {
    const int width = view_->width();
    // Three insets are the left edge, the gap before the button and the right edge. At width 375
    // the text gets 375 - 30 - 60 = 285 and ends at 295, and the button starts at 305. Below width
    // 90 the text width stays at 0.
    const int textWidth = std::max(0, width - 3 * kInset - kButtonWidth);
    hintLabel_->setGeometry(kInset, 7, textWidth, 18);
    urlLabel_->setGeometry(kInset, 27, textWidth, 16);
    urlLabel_->setText(QFontMetrics(urlLabel_->font()).elidedText(displayText(url_), Qt::ElideMiddle, textWidth));
    addBtn_->setGeometry(width - kInset - kButtonWidth, (kHeight - kButtonHeight) / 2, kButtonWidth, kButtonHeight);
}

}  // namespace corvat
