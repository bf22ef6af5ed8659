#pragma once

#include "controls/HNRoundButton.h"
#include "listwindow/FilterBarLayout.h"

#include <QColor>
#include <QObject>
#include <QPointer>
#include <QStringList>

#include <vector>

class QToolButton;
class QWidget;

namespace corvat {

class CVTFilterViewControllerDelegate;

// The strip of tag pills above the bookmark list: one pill per title of the list window's AND
// filter, laid out left to right in rows (FilterBarLayout). The bar grows and shrinks by whole
// rows, keeping its top edge, and tells its delegate before each height change. It filters
// nothing itself. Its pills always show exactly its filters.
class CVTFilterViewController final : public QObject {
    Q_OBJECT
public:
    static QColor backgroundColor() { return QColor(26, 188, 156); }
    static QColor pillColor() { return QColor(52, 73, 94); }
    static QColor pillTextColor() { return Qt::white; }
    static constexpr double kPillRadius = 8.0;

    // The bar's view is made at once, one row high; the list window sets its width.
    explicit CVTFilterViewController(QObject* parent = nullptr);
    ~CVTFilterViewController() override;

    QWidget* view() const { return view_; }
    QToolButton* closeBtn() const { return closeBtn_; }
    // Not owned: a delegate that goes before the bar clears it first.
    void setDelegate(CVTFilterViewControllerDelegate* delegate) { delegate_ = delegate; }

    const QStringList& filters() const { return filters_; }
    // The pills on the bar, in the order of filters.
    const std::vector<HNRoundButton*>& buttons() const { return buttons_; }
    // The rows the bar's height is set for.
    int floor() const { return floor_; }

    // Adds a pill for the title, or removes it when the title is shown already; answers whether
    // the title is shown now. Removing the last pill asks the delegate to close the bar, and that
    // pill stays drawn while the bar goes.
    bool addFilter(const QString& title);
    // Asks the delegate to close the bar; the pills stay as they are.
    void close();
    // Lays every pill out again for the bar's current width, growing or shrinking the bar to the
    // rows they take.
    void resize();

    // The list window's filter titles after the bar toggled title to shown or not: a title of the
    // bar is filtered by exactly when its pill shows.
    static void syncFilterKeys(QStringList& filterKeys, const QString& title, bool shown);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void clickFilter(HNRoundButton* pill);
    // Moves every pill to its place and sets the bar's height for the rows they take.
    void applyFlow(const FilterBarLayout::Flow& flow);
    void setRows(int rows);
    void placeCloseButton();

    QPointer<QWidget> view_;
    QToolButton* closeBtn_ = nullptr;
    CVTFilterViewControllerDelegate* delegate_ = nullptr;
    QStringList filters_;
    std::vector<HNRoundButton*> buttons_;
    QPointer<HNRoundButton> lastPill_;  // the removed last pill, still drawn
    FilterBarLayout::Flow flow_;
    int floor_ = 1;
    int laidOutWidth_ = -1;
    bool reflowQueued_ = false;
};

}  // namespace corvat
