#pragma once

#include <QIcon>
#include <QString>

class QWidget;

namespace corvat {

// One pane of a preferences window: its toolbar button's identifier, image and label, and the
// view shown under the toolbar while its button is down.
class PreferencesPane {
public:
    virtual ~PreferencesPane() = default;
    virtual QString paneIdentifier() const = 0;
    virtual QIcon paneImage() const = 0;
    virtual QString paneLabel() const = 0;
    virtual QWidget* paneView() = 0;
};

}  // namespace corvat
