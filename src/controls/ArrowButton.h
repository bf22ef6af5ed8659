#pragma once

#include <QColor>
#include <QPushButton>

namespace corvat {

// A push button with a filled right-pointing chevron drawn over it, and the pointing-hand cursor.
class ArrowButton final : public QPushButton {
    Q_OBJECT
public:
    explicit ArrowButton(QWidget* parent = nullptr);

    // Width of each arm of the chevron, along x.
    double thick() const { return thick_; }
    void setThick(double thick);
    // Size of the chevron as a multiple of the button's size (1: it fills the button).
    qint64 scale() const { return scale_; }
    void setScale(qint64 scale);
    QColor color() const { return color_; }
    void setColor(const QColor& color);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    double thick_ = 0;
    qint64 scale_ = 0;
    QColor color_;
};

}  // namespace corvat
