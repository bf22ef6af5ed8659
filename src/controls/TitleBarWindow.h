#pragma once

#include <QWidget>

#include <functional>

class QMenuBar;
class QPainter;
class QVBoxLayout;

namespace corvat {

// A normal decorated window whose content starts with a taller bar: the bar takes subviews and is
// painted by the bar draw handler (nothing painted without one). Below it is the content view.
class TitleBarWindow final : public QWidget {
    Q_OBJECT
public:
    static constexpr int kBarHeight = 60;
    using BarDrawHandler = std::function<void(QPainter& painter, const QRect& bounds)>;

    explicit TitleBarWindow(QWidget* parent = nullptr);

    QWidget* barView() const;
    void setBarDrawHandler(BarDrawHandler handler);
    // The view under the bar, filling the rest of the window; the window takes it over.
    void setContentView(QWidget* view);
    QWidget* contentView() const { return contentView_; }
    // A menu bar above the bar; the window takes it over.
    void setMenuBar(QMenuBar* bar);

private:
    class Bar;
    Bar* barView_;
    QWidget* contentView_ = nullptr;
    QVBoxLayout* layout_;
};

}  // namespace corvat
