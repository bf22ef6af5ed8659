#pragma once

#include <QColor>
#include <QWidget>

#include <optional>

namespace corvat {

// A plain view that fills itself with a background colour, with rounded corners when a radius is
// set. An animation shows its colours through the presentation colour; without one the view shows
// its own background colour.
class LayerView final : public QWidget {
    Q_OBJECT
public:
    explicit LayerView(QWidget* parent = nullptr);

    QColor backgroundColor() const { return backgroundColor_; }
    void setBackgroundColor(const QColor& color);
    double cornerRadius() const { return cornerRadius_; }
    void setCornerRadius(double radius);

    std::optional<QColor> presentationColor() const { return presentationColor_; }
    void setPresentationColor(std::optional<QColor> color);
    // The colour on screen: the presentation colour while there is one.
    QColor shownColor() const { return presentationColor_.value_or(backgroundColor_); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QColor backgroundColor_;
    double cornerRadius_ = 0;
    std::optional<QColor> presentationColor_;
};

}  // namespace corvat
