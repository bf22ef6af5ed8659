#include "controls/TitleBarWindow.h"

#include <QMenuBar>
#include <QPainter>
#include <QVBoxLayout>

namespace corvat {

class TitleBarWindow::Bar : public QWidget {
public:
    using QWidget::QWidget;
    BarDrawHandler draw;

protected:
    void paintEvent(QPaintEvent*) override {
        if (!draw) return;
        QPainter painter(this);
        draw(painter, rect());
    }
};

TitleBarWindow::TitleBarWindow(QWidget* parent) : QWidget(parent, Qt::Window) {
    layout_ = new QVBoxLayout(this);
    layout_->setContentsMargins(0, 0, 0, 0);
    layout_->setSpacing(0);
    barView_ = new Bar(this);
    barView_->setFixedHeight(kBarHeight);
    layout_->addWidget(barView_);
}

QWidget* TitleBarWindow::barView() const { return barView_; }

void TitleBarWindow::setBarDrawHandler(BarDrawHandler handler) {
    barView_->draw = std::move(handler);
    barView_->update();
}

void TitleBarWindow::setContentView(QWidget* view) {
    if (contentView_) {
        layout_->removeWidget(contentView_);
        delete contentView_;
    }
    contentView_ = view;
    if (view) {
        view->setParent(this);
        layout_->addWidget(view, 1);
    }
}

void TitleBarWindow::setMenuBar(QMenuBar* bar) {
    if (bar) bar->setParent(this);
    layout_->setMenuBar(bar);
}

}  // namespace corvat
