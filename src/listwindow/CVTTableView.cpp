#include "listwindow/CVTTableView.h"

#include "platform/KeyPosition.h"

#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QScrollBar>

#include <algorithm>

namespace corvat {

CVTTableView::CVTTableView(QWidget* parent) : QAbstractScrollArea(parent) {
    setFocusPolicy(Qt::StrongFocus);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    verticalScrollBar()->setSingleStep(20);
}

void CVTTableView::setDataSource(CVTTableViewDataSource* source) {
    source_ = source;
    reloadData();
}

void CVTTableView::noteHeightsChanged() {
    takeHeights(numberOfRows());
    updateScrollBar();
    layoutCells(false);
}

void CVTTableView::reloadData() {
    const int rows = source_ ? std::max(0, source_->numberOfRows()) : 0;
    takeHeights(rows);
    if (selectedRow_ >= rows) selectedRow_ = -1;
    updateScrollBar();
    layoutCells(true);
}

void CVTTableView::takeHeights(int rows) {
    offsets_.assign(std::size_t(rows) + 1, 0);
    if (rows == 0) return;
    // The heights first, in one call, then their running sum.
    source_->heightsOfRows(0, rows, offsets_.data() + 1);
    for (std::size_t row = 1; row <= std::size_t(rows); ++row) offsets_[row] += offsets_[row - 1];
}

void CVTTableView::updateScrollBar() {
    QScrollBar* bar = verticalScrollBar();
    bar->setPageStep(viewport()->height());
    bar->setRange(0, std::max(0, offsets_.back() - viewport()->height()));
}

int CVTTableView::rowAt(int y) const {
    const int content = y + verticalScrollBar()->value();
    if (content < 0 || content >= offsets_.back()) return -1;
    return int(std::upper_bound(offsets_.begin(), offsets_.end(), content) - offsets_.begin()) - 1;
}

QRect CVTTableView::rectOfRow(int row) const {
    if (row < 0 || row >= numberOfRows()) return {};
    const int top = offsets_[std::size_t(row)] - verticalScrollBar()->value();
    return QRect(0, top, viewport()->width(), offsets_[std::size_t(row) + 1] - offsets_[std::size_t(row)]);
}

std::pair<int, int> CVTTableView::visibleRows() const {
    if (numberOfRows() == 0) return {0, -1};
    const int first = std::max(0, rowAt(0));
    int last = rowAt(viewport()->height() - 1);
    if (last < 0) last = numberOfRows() - 1;
    return {first, last};
}

QWidget* CVTTableView::cellForRow(int row) const {
    const auto found = shown_.find(row);
    return found == shown_.end() ? nullptr : found->second;
}

void CVTTableView::layoutCells(bool refill) {
    if (!source_) return;
    const auto [first, last] = visibleRows();
    // Cells of rows gone from view (or every cell, for a reload) return to their pools.
    for (auto it = shown_.begin(); it != shown_.end();) {
        if (refill || it->first < first || it->first > last) {
            it->second->hide();
            pool_[identifiers_.value(it->second)].push_back(it->second);
            it = shown_.erase(it);
        } else {
            ++it;
        }
    }
    for (int row = first; row <= last; ++row) {
        QWidget* cell = cellForRow(row);
        if (!cell) {
            const QString identifier = source_->identifierOfRow(row);
            std::vector<QWidget*>& pool = pool_[identifier];
            if (pool.empty()) {
                cell = source_->makeCell(identifier);
                cell->setParent(viewport());
                identifiers_.insert(cell, identifier);
                ++created_;
            } else {
                cell = pool.back();
                pool.pop_back();
            }
            source_->configCell(cell, row);
            shown_.emplace(row, cell);
        }
        cell->setProperty("selected", row == selectedRow_);
        cell->setGeometry(rectOfRow(row));
        cell->show();
        cell->update();
    }
}

void CVTTableView::selectRow(int row) {
    if (row < -1 || row >= numberOfRows()) row = -1;
    if (row == selectedRow_) return;
    selectedRow_ = row;
    layoutCells(false);
    emit selectionChanged(row);
}

void CVTTableView::scrollRowToVisible(int row) {
    const QRect rect = rectOfRow(row);
    if (rect.isNull()) return;
    QScrollBar* bar = verticalScrollBar();
    if (rect.top() < 0) bar->setValue(bar->value() + rect.top());
    else if (rect.bottom() >= viewport()->height())
        bar->setValue(bar->value() + rect.bottom() - viewport()->height() + 1);
}

void CVTTableView::resizeEvent(QResizeEvent* event) {
    QAbstractScrollArea::resizeEvent(event);
    updateScrollBar();
    layoutCells(false);
}

void CVTTableView::scrollContentsBy(int, int) {
    layoutCells(false);
    emit boundsChanged();
}

void CVTTableView::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::RightButton) {
        if (QMenu* menu = menuForEvent(event)) {
            menu->setAttribute(Qt::WA_DeleteOnClose);
            menu->popup(event->globalPosition().toPoint());
        }
        event->accept();
        return;
    }
    const int row = rowAt(event->position().toPoint().y());
    if (row >= 0) selectRow(row);
    QAbstractScrollArea::mousePressEvent(event);
}

void CVTTableView::mouseDoubleClickEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return;
    const int row = rowAt(event->position().toPoint().y());
    if (row >= 0) emit rowDoubleClicked(row);
}

QMenu* CVTTableView::menuForEvent(QMouseEvent* event) {
    const int row = rowAt(event->position().toPoint().y());
    if (row < 0 || event->type() != QEvent::MouseButtonPress || event->button() != Qt::RightButton) return nullptr;
    selectRow(row);
    return source_ ? source_->menuForRow(row) : nullptr;
}

// The first test that matches decides; a key handled here goes no further.
void CVTTableView::keyPressEvent(QKeyEvent* event) {
    using K = KeyPosition;
    const int code = K::keyCode(*event);
    const bool command = (K::modifierFlags(*event) & K::Command) != 0;
    CVTTableViewKeyEventDelegate* delegate = keyEventDelegate_;
    const auto ask = [this, delegate](void (CVTTableViewKeyEventDelegate::*method)(CVTTableView*)) {
        if (delegate) (delegate->*method)(this);
    };
    using D = CVTTableViewKeyEventDelegate;
    event->accept();
    if (code == K::LeftArrow) return ask(&D::leftArrowPressedInTableView);
    if (code == K::RightArrow) return ask(&D::rightArrowPressedInTableView);
    if (code == K::Delete) return ask(&D::deletePressedInTableView);
    if (code == K::F && command) return ask(&D::commandFPressedInTableView);
    if (code == K::UpArrow) {
        ask(command ? &D::moveToTopPressedInTableView : &D::moveUpPressedInTableView);
        return platformKeyPress(event);
    }
    if (code == K::DownArrow) {
        if (command) ask(&D::moveToBottomPressedInTableView);
        return platformKeyPress(event);
    }
    if (code == K::R) {
        if (command) ask(&D::commandRPressedInTableView);
        return;
    }
    if (code == K::C && command) return ask(&D::commandCPressedInTableView);
    if (code == K::N && command) return ask(&D::commandNPressedInTableView);
    if (code == K::Return) return ask(&D::enterPressedInTableView);
    if (code == K::Space) return ask(&D::blankPressedInTableView);
    // Digits as typed (the keypad's too): with Ctrl, the n-th visible row; without, nothing.
    const QString characters = K::characters(*event);
    if (characters.size() == 1 && characters[0] >= QLatin1Char('0') && characters[0] <= QLatin1Char('9')) {
        const int digit = characters[0].digitValue();
        if (command && delegate) delegate->commandNumberRPressedInTableView(this, digit == 0 ? 10 : digit);
        return;
    }
    platformKeyPress(event);
}

void CVTTableView::platformKeyPress(QKeyEvent* event) {
    const int step = event->key() == Qt::Key_Up ? -1 : event->key() == Qt::Key_Down ? 1 : 0;
    if (step == 0) {
        QAbstractScrollArea::keyPressEvent(event);
        return;
    }
    event->accept();
    const int rows = numberOfRows();
    if (rows == 0) return;
    // With nothing selected either key starts at the first row.
    const int row = selectedRow_ < 0 ? 0 : std::clamp(selectedRow_ + step, 0, rows - 1);
    selectRow(row);
    scrollRowToVisible(row);
}

}  // namespace corvat
