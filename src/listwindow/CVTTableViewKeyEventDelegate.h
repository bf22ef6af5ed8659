#pragma once

namespace corvat {

class CVTTableView;

// What a table tells its owner about key presses. Every method is optional: the default does
// nothing, and an owner overrides the ones it answers. The first argument is the table that
// received the key.
class CVTTableViewKeyEventDelegate {
public:
    virtual ~CVTTableViewKeyEventDelegate() = default;

    virtual void leftArrowPressedInTableView(CVTTableView* /*table*/) {}
    virtual void rightArrowPressedInTableView(CVTTableView* /*table*/) {}
    virtual void blankPressedInTableView(CVTTableView* /*table*/) {}
    virtual void enterPressedInTableView(CVTTableView* /*table*/) {}
    virtual void deletePressedInTableView(CVTTableView* /*table*/) {}
    virtual void commandFPressedInTableView(CVTTableView* /*table*/) {}
    virtual void moveUpPressedInTableView(CVTTableView* /*table*/) {}
    virtual void moveToTopPressedInTableView(CVTTableView* /*table*/) {}
    virtual void moveToBottomPressedInTableView(CVTTableView* /*table*/) {}
    virtual void commandCPressedInTableView(CVTTableView* /*table*/) {}
    virtual void commandRPressedInTableView(CVTTableView* /*table*/) {}
    virtual void commandNPressedInTableView(CVTTableView* /*table*/) {}
    // No table sends this one: Ctrl-T is the window's.
    virtual void commandTPressedInTableView(CVTTableView* /*table*/) {}
    // Ctrl and a digit: number 1 to 9, 10 for 0.
    virtual void commandNumberRPressedInTableView(CVTTableView* /*table*/, int /*number*/) {}
    // No table sends this one.
    virtual void mouseMovedInTableView(CVTTableView* /*table*/, double /*xOffSet*/, double /*yOffSet*/) {}
};

}  // namespace corvat
