#pragma once

#include "listwindow/CVTTableViewKeyEventDelegate.h"

#include <QAbstractScrollArea>
#include <QHash>
#include <QString>

#include <map>
#include <vector>

class QMenu;

namespace corvat {

// What the table asks of its owner: the rows, their heights, and cells to show them in.
class CVTTableViewDataSource {
public:
    virtual ~CVTTableViewDataSource() = default;
    virtual int numberOfRows() const = 0;
    virtual int heightOfRow(int row) const = 0;
    // The heights of the rows [first, first + count) into heights, as heightOfRow gives them.
    virtual void heightsOfRows(int first, int count, int* heights) const {
        for (int k = 0; k < count; ++k) heights[k] = heightOfRow(first + k);
    }
    virtual QString identifierOfRow(int row) const = 0;
    virtual QWidget* makeCell(const QString& identifier) = 0;
    virtual void configCell(QWidget* cell, int row) = 0;
    // The menu for a right-click on a row, made anew for the caller to own; none by default.
    virtual QMenu* menuForRow(int /*row*/) { return nullptr; }
};

// A one-column table for rows of mixed heights. Cell widgets exist only for the rows in view;
// a cell scrolled out goes back to a pool of its identifier and is filled again for the next row
// that needs one. One row at most is selected. Key presses go to the key delegate first (see
// keyPressEvent); Up and Down move the selection.
class CVTTableView final : public QAbstractScrollArea {
    Q_OBJECT
public:
    explicit CVTTableView(QWidget* parent = nullptr);

    void setDataSource(CVTTableViewDataSource* source);
    void reloadData();
    // The heights were asked anew (a setting changed); the cells in view are kept.
    void noteHeightsChanged();

    int numberOfRows() const { return int(offsets_.size()) - 1; }
    int selectedRow() const { return selectedRow_; }
    void selectRow(int row);  // -1 clears
    void scrollRowToVisible(int row);
    int rowAt(int y) const;          // viewport coordinates; -1 below the last row
    QRect rectOfRow(int row) const;  // viewport coordinates
    // The rows in view, first and last; an empty list gives {0, -1}.
    std::pair<int, int> visibleRows() const;
    QWidget* cellForRow(int row) const;  // nothing unless the row is in view
    int createdCellCount() const { return created_; }

    // Not owned: a delegate that goes before the table clears it first.
    void setKeyEventDelegate(CVTTableViewKeyEventDelegate* delegate) { keyEventDelegate_ = delegate; }
    CVTTableViewKeyEventDelegate* keyEventDelegate() const { return keyEventDelegate_; }
    // The menu for a mouse press (position in viewport coordinates): a right-button press on a
    // row selects that row alone and gives the data source's menu for it, which the caller owns;
    // anything else changes nothing and gives none. Shows nothing.
    QMenu* menuForEvent(QMouseEvent* event);

signals:
    void selectionChanged(int row);
    void rowDoubleClicked(int row);
    void boundsChanged();

protected:
    void resizeEvent(QResizeEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    // The table's own handling of a key: Up and Down move the selection one row.
    void platformKeyPress(QKeyEvent* event);
    void layoutCells(bool refill);
    // Sizes offsets_ for rows rows and fills it from their heights.
    void takeHeights(int rows);
    void updateScrollBar();

    CVTTableViewDataSource* source_ = nullptr;
    CVTTableViewKeyEventDelegate* keyEventDelegate_ = nullptr;
    std::vector<int> offsets_{0};    // offsets_[row] is the row's top; the last one the total height
    std::map<int, QWidget*> shown_;  // row -> cell
    QHash<QString, std::vector<QWidget*>> pool_;
    QHash<QWidget*, QString> identifiers_;
    int selectedRow_ = -1;
    int created_ = 0;
};

}  // namespace corvat
