#pragma once

#include "controls/GFButtonCell.h"

#include <QPushButton>

namespace corvat {

// A push button that its GFButtonCell draws. An interface file that promotes a push button to
// GFButton gets the cell with the button; the type can be set there as the gfButtonType property.
class GFButton : public QPushButton {
    Q_OBJECT
    Q_PROPERTY(int gfButtonType READ gfButtonType WRITE setGFButtonType)
public:
    explicit GFButton(QWidget* parent = nullptr);
    explicit GFButton(const QString& text, QWidget* parent = nullptr);

    const GFButtonCell& cell() const { return cell_; }

    int gfButtonType() const { return cell_.gfButtonType(); }
    // Hands the type to the cell.
    void setGFButtonType(int type);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    GFButtonCell cell_;
};

}  // namespace corvat
