#pragma once

#include <QPushButton>

namespace corvat {

// A push button that shows the pointing-hand cursor over its whole bounds; nothing else.
class WZButton final : public QPushButton {
    Q_OBJECT
public:
    explicit WZButton(QWidget* parent = nullptr);
    explicit WZButton(const QString& text, QWidget* parent = nullptr);
};

}  // namespace corvat
