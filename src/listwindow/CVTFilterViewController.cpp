/*
 * Keeps a row-wrapped set of toggling pills and a bar whose height follows the number of rows.
 * filters_ and buttons_ run in parallel, so an index in one is valid in the other and both change
 * together. A new pill is appended to the stored flow, while removing one or changing the width
 * computes the flow again from the pill widths. Clicks, closing and height changes go to the
 * delegate, which may be null.
 */
#include "listwindow/CVTFilterViewController.h"

#include "controls/HNRoundButton.h"
#include "listwindow/CVTFilterViewControllerDelegate.h"
#include "listwindow/FilledView.h"
#include "platform/StringTable.h"

#include <QApplication>
#include <QEvent>
#include <QTimer>
#include <QToolButton>
#include <QWidget>

namespace corvat {

namespace {

constexpr int kInitialWidth = 375;  // until the list window sets the bar's width
constexpr int kCloseSize = 16;
constexpr int kCloseRightMargin = 3;

}  // namespace

CVTFilterViewController::CVTFilterViewController(QObject* parent) : QObject(parent) {
    view_ = new FilledView(QStringLiteral("CVTFilterViewController"), backgroundColor());
    view_->resize(kInitialWidth, FilterBarLayout::barHeight(1));

    closeBtn_ = new QToolButton(view_);
    closeBtn_->setText(QStringLiteral("\u00d7"));
    closeBtn_->setToolTip(StringTable::text("Filter_Close"));
    closeBtn_->setFocusPolicy(Qt::NoFocus);
    closeBtn_->setCursor(Qt::PointingHandCursor);
    closeBtn_->setStyleSheet(QStringLiteral("QToolButton { color: white; border: none; background: transparent; }"));
    connect(closeBtn_, &QToolButton::clicked, this, &CVTFilterViewController::close);
    placeCloseButton();
    // Recorded before the event filter goes in, so an event for this same width causes no new
    // layout.
    laidOutWidth_ = view_->width();

    view_->installEventFilter(this);
    // Every window's resize lays the pills out again, once the window's children have their sizes.
    qApp->installEventFilter(this);
}

CVTFilterViewController::~CVTFilterViewController() {
    qApp->removeEventFilter(this);
    delete view_.data();
}

bool CVTFilterViewController::addFilter(const QString& title) {
    if (!view_) return false;
    const qsizetype i0 = filters_.indexOf(title);
    if (i0 >= 0) {
        filters_.removeAt(i0);
        HNRoundButton* pill = buttons_[std::size_t(i0)];
        buttons_.erase(buttons_.begin() + i0);
        if (filters_.isEmpty()) {
            // The last pill stays drawn on the bar while the bar folds away, and goes with it (or
            // with the next pill added to this bar).
            lastPill_ = pill;
            // The stored flow is emptied so that the next pill does not follow the removed one.
            // This branch does not call setRows, so floor_ and the bar's height are left alone.
            flow_ = {};
            close();
            return false;
        }
        // The pill may be delivering its own click: it goes once that is over.
        pill->hide();
        pill->deleteLater();
        resize();
        return false;
    }

    if (lastPill_) {
        lastPill_->hide();
        lastPill_->deleteLater();
    }
    filters_.append(title);
    auto* pill = new HNRoundButton(title, QRect(0, 0, 0, FilterBarLayout::kPillHeight), pillColor(), pillTextColor(),
                                   kPillRadius, view_);
    connect(pill, &HNRoundButton::clicked, this, [this, pill] { clickFilter(pill); });
    // The rectangle above has width 0, so the layout uses the width the button reports. Just the
    // new pill is placed; those before it keep their positions.
    flow_ = FilterBarLayout::append(std::move(flow_), pill->width(), view_->width());
    setRows(flow_.rows);
    pill->move(FilterBarLayout::pillFrame(flow_.places.back(), pill->width(), flow_.rows).topLeft());
    pill->show();
    buttons_.push_back(pill);
    return true;
}

void CVTFilterViewController::close() {
    if (delegate_) delegate_->filterViewControllerDidCloseFilter(this);
}

void CVTFilterViewController::resize() {
    if (!view_) return;
    // Stored even when there are no pills, so that the event filter sees this width as dealt with.
    laidOutWidth_ = view_->width();
    if (buttons_.empty()) return;
    std::vector<int> widths;
    widths.reserve(buttons_.size());
    for (const HNRoundButton* pill : buttons_) widths.push_back(pill->width());
    applyFlow(FilterBarLayout::flow(widths, view_->width()));
}

void CVTFilterViewController::applyFlow(const FilterBarLayout::Flow& flow) {
    flow_ = flow;
    setRows(flow.rows);
    // The widths were collected in the order of buttons_, so places[i] belongs to buttons_[i].
    for (std::size_t i = 0; i < buttons_.size(); ++i) {
        HNRoundButton* pill = buttons_[i];
        const QPoint origin = FilterBarLayout::pillFrame(flow.places[i], pill->width(), flow.rows).topLeft();
        if (pill->pos() != origin) pill->move(origin);
    }
}

void CVTFilterViewController::setRows(int rows) {
    // A flow without rows is ignored, so the bar does not shrink below one row.
    if (rows < 1 || rows == floor_) return;
    const double change = double(FilterBarLayout::kRowPitch) * (rows - floor_);
    // The delegate is called while floor_ and the view still have their old values. Going from 1
    // row to 3 reports two row pitches, +50 at 25 per row.
    if (delegate_) delegate_->filterViewControllerDidChangeHeight(this, change);
    floor_ = rows;
    // The top edge stays: the bar grows and shrinks at the bottom, and its pills keep their places.
    if (view_) view_->resize(view_->width(), FilterBarLayout::barHeight(rows));
}

void CVTFilterViewController::clickFilter(HNRoundButton* pill) {
    const QString title = pill->text();
    // The last pill stays drawn after its title has left filters_, so a click on it is dropped
    // here. The title is a copy, because the delegate may remove the pill during the call.
    if (filters_.contains(title) && delegate_) delegate_->filterViewControllerDidClickFilter(this, title);
}

void CVTFilterViewController::placeCloseButton() {
    closeBtn_->setGeometry(view_->width() - kCloseSize - kCloseRightMargin,
                           (FilterBarLayout::kOneRowHeight - kCloseSize) / 2, kCloseSize, kCloseSize);
}

bool CVTFilterViewController::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() != QEvent::Resize) return false;
    // Resizes of the view arrive twice, through the application's filter and through its own. The
    // first pass updates laidOutWidth_, so the second does not lay out again; nor do the height
    // changes made by setRows.
    if (watched == view_) {
        placeCloseButton();
        if (view_->width() != laidOutWidth_) resize();
    } else if (watched->isWidgetType() && static_cast<QWidget*>(watched)->isWindow() && !reflowQueued_) {
        // Several window resizes before the event loop returns share one layout. The timer has
        // this object as its context, so it does not fire after the bar is gone.
        reflowQueued_ = true;
        QTimer::singleShot(0, this, [this] {
            reflowQueued_ = false;
            resize();
        });
    }
    return false;
}

// Takes the answer of addFilter as shown. From "a", showing "b" gives "a", "b"; hiding "a" then
// leaves "b". Showing a title twice adds it once.
void CVTFilterViewController::syncFilterKeys(QStringList& filterKeys, const QString& title, bool shown) {
    if (!shown) {
        filterKeys.removeAll(title);
    } else if (!filterKeys.contains(title)) {
        filterKeys.append(title);
    }
}

}  // namespace corvat
