#pragma once

#include <QColor>
#include <QStyledItemDelegate>

namespace corvat {

// The cell of a tag row: the row's name as plain text, elided when it does not fit, over the row
// view. Cells are drawn, not made: one cell serves every row, however many tags there are.
class CVTTagTableCell final : public QStyledItemDelegate {
    Q_OBJECT
public:
    static constexpr int kRowHeight = 30;
    static constexpr int kTextInset = 10;
    static QColor textColor() { return QColor(236, 240, 241); }
    static QFont textFont();

    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
};

}  // namespace corvat
