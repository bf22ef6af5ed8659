#include "listwindow/CVTTagTableCell.h"

#include "listwindow/CVTTagRowView.h"

#include "controls/DisplayText.h"

#include <QFontDatabase>
#include <QFontMetrics>
#include <QPainter>

namespace corvat {

QFont CVTTagTableCell::textFont() {
    QFont font = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
    font.setPixelSize(13);
    return font;
}

void CVTTagTableCell::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const {
    painter->save();
    CVTTagRowView::draw(*painter, option.rect, option.state.testFlag(QStyle::State_Selected));
    const QFont font = textFont();
    painter->setFont(font);
    painter->setPen(textColor());
    const QRect textRect = option.rect.adjusted(kTextInset, 0, -kTextInset, 0);
    // A name from outside, on one line.
    const QString name = corvat::displayText(index.data(Qt::DisplayRole).toString());
    const QString shown = QFontMetrics(font).elidedText(name, Qt::ElideRight, textRect.width());
    painter->drawText(textRect, int(Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine), shown);
    painter->restore();
}

QSize CVTTagTableCell::sizeHint(const QStyleOptionViewItem& option, const QModelIndex&) const {
    return QSize(option.rect.width(), kRowHeight);
}

}  // namespace corvat
