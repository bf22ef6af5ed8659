#pragma once

class QMenu;

namespace corvat {

// Appends a separator to the menu.
void addSeparateItem(QMenu* menu);

}  // namespace corvat
