#pragma once

#include <QColor>
#include <QWidget>

namespace corvat {

// A plain view filled with one opaque colour: the backing of the tag panel, the filter bar and
// the add-URL banner.
class FilledView final : public QWidget {
    Q_OBJECT
public:
    FilledView(const QString& name, const QColor& colour, QWidget* parent = nullptr);
};

}  // namespace corvat
