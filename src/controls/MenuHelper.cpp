/*
 * Adds separators to menus; a null menu is simply left alone.
 */
#include "controls/MenuHelper.h"

#include <QMenu>

namespace corvat {

void addSeparateItem(QMenu* menu) {
    if (menu) menu->addSeparator();
}

}  // namespace corvat
