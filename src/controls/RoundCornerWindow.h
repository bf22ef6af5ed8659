#pragma once

#include <QColor>
#include <QWidget>

namespace corvat {

// A frameless, translucent top-level window whose background is a rounded rectangle (radius 5) in
// bgColor, drawn at the window's current size. Until a colour is set, it shows the palette's
// window colour over its whole rectangle. A click on its background takes the keyboard focus
// away from the focused field, which ends the field's editing.
class RoundCornerWindow final : public QWidget {
    Q_OBJECT
public:
    static constexpr double kCornerRadius = 5.0;

    explicit RoundCornerWindow(QWidget* parent = nullptr);

    QColor bgColor() const { return bgColor_; }
    void setBgColor(const QColor& color);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    QColor bgColor_;
};

}  // namespace corvat
