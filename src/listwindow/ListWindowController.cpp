/*
 * Builds the main window and connects its search field, tag button and bookmark table to the
 * objects that do the work. Typing in the field and choices in the tag panel both end in a call on
 * rows_, the table's data source, after the busy indicator has been hidden. Construction order
 * matters: the window supplies the bar and content widgets that the later steps use as parents,
 * and the table must exist before its source. The event filter handles resizing of the hand-placed
 * children and the step from the search field into the list.
 */
#include "listwindow/ListWindowController.h"

#include "controls/DisplayText.h"
#include "controls/TitleBarWindow.h"
#include "controls/WindowCentering.h"
#include "listwindow/CVTListTableRowView.h"
#include "listwindow/FoldQueue.h"
#include "listwindow/ListImages.h"
#include "listwindow/PasteboardUrlOffer.h"
#include "listwindow/TagListViewController.h"
#include "platform/StringTable.h"
#include "store/AppContext.h"
#include "store/Entities.h"

#include <QKeyEvent>
#include <QLineEdit>
#include <QMenuBar>
#include <QPainter>
#include <QProgressBar>
#include <QPushButton>
#include <QResizeEvent>

namespace corvat {

namespace {

constexpr int kDesignBarWidth = 375;  // the bar width the search field and button frames are given for

}  // namespace

ListWindowController::ListWindowController(AppContext& context, QObject* parent, ListWindowTiming timing)
    : ListWindow(parent), store_(context.objectStore()), saver_(context), timing_(timing), folds_(new FoldQueue(this)) {
    windowDidLoad();
}

// Members are destroyed in reverse order of declaration, so without the explicit reset rows_ would
// go before mainWindow_ and the table would outlive its data source.
ListWindowController::~ListWindowController() {
    // The window, and the table in it, go before the rows the table reads.
    mainWindow_.reset();
}

void ListWindowController::windowDidLoad() {
    initWindowUI();
    initSearchField();
    initTagButton();
    initTagView();
    configTableView();
    rows_->load();
    // With nothing stored yet the busy bar stands in for the list until the next reload, search or
    // tag choice hides it.
    if (rows_->items().empty()) {
        indicator_->show();
    }
    configKeyCommands();
}

void ListWindowController::initWindowUI() {
    mainWindow_ = std::make_unique<TitleBarWindow>();
    TitleBarWindow* window = mainWindow_.get();
    window->resize(kDesignBarWidth, 640);
    window->setMinimumSize(kDesignBarWidth, 300);
    // The bar is a band in the list's colour that holds the search field and the tag button.
    window->setBarDrawHandler([](QPainter& painter, const QRect& bounds) {
        painter.fillRect(bounds, CVTListTableRowView::backgroundColor());
    });
    barView_ = window->barView();
    barView_->installEventFilter(this);
    // The content's children are placed by hand: the folds move the list, and a layout would
    // put it back.
    contentView_ = new QWidget;
    contentView_->setObjectName(QStringLiteral("ListWindowContent"));
    window->setContentView(contentView_);
    contentView_->installEventFilter(this);
    listTableView_ = new CVTTableView(contentView_);
    listTableView_->setGeometry(contentView_->rect());
    contentSize_ = contentView_->size();
    QPalette palette = listTableView_->viewport()->palette();
    palette.setColor(QPalette::Window, CVTListTableRowView::backgroundColor());
    palette.setColor(QPalette::Base, CVTListTableRowView::backgroundColor());  // a viewport fills with Base
    listTableView_->viewport()->setPalette(palette);
    listTableView_->viewport()->setAutoFillBackground(true);
    listTableView_->setFrameShape(QFrame::NoFrame);
    indicator_ = new QProgressBar(listTableView_->viewport());
    // An empty range (0 to 0) makes QProgressBar show a moving busy display instead of a
    // percentage.
    indicator_->setRange(0, 0);
    indicator_->setTextVisible(false);
    // Centred for the design width: 375 / 2 - 40 puts the left edge at 147 and the right one at
    // 227.
    indicator_->setGeometry(kDesignBarWidth / 2 - 40, 40, 80, 8);
    indicator_->hide();
}

void ListWindowController::initSearchField() {
    searchField_ = new QLineEdit(barView_);
    searchField_->setGeometry(20, 11, 300, 22);
    searchField_->setClearButtonEnabled(true);
    searchField_->installEventFilter(this);
    // textEdited, unlike textChanged, is not emitted by setText(), so filling the field from code
    // starts no search.
    connect(searchField_, &QLineEdit::textEdited, this, [this](const QString& text) { searchBykeyWord(text); });
}

void ListWindowController::initTagButton() {
    tagButton_ = new QPushButton(barView_);
    tagButton_->setGeometry(335, 13, 20, 20);
    tagButton_->setFlat(true);
    tagButton_->setFocusPolicy(Qt::NoFocus);  // a click leaves the keyboard with the table or the search
    tagButton_->setText(QString());
    tagButton_->setIcon(ListImages::icon(QStringLiteral("Menu")));
    connect(tagButton_, &QPushButton::clicked, this, [this] { toggleTagView(); });
}

void ListWindowController::configTableView() {
    // rows_ comes first because actions_ is constructed with a reference to it. The callbacks are
    // set before the table gets its data source, so they are in place when it first asks for rows.
    rows_ = std::make_unique<PostListSource>(store_, *listTableView_);
    actions_ = new PostRowActions(*rows_, saver_, mainWindow_.get(), this);
    connect(actions_, &PostRowActions::editPostRequested, this, &ListWindow::editPostRequested);
    rows_->setTagClicked([this](const QString& title) { clickTag(title); });
    rows_->setMenuForPost([this](const std::shared_ptr<Post>& post) { return actions_->menuForPost(post); });
    listTableView_->setDataSource(rows_.get());
    connect(listTableView_, &CVTTableView::boundsChanged, this, [this] { rows_->boundsChanged(); });
    connect(listTableView_, &CVTTableView::rowDoubleClicked, actions_, &PostRowActions::openBookmark);
    offer_ = new PasteboardUrlOffer(store_, contentView_, this, timing_.bannerDismissMs);
    connect(offer_, &PasteboardUrlOffer::addUrlRequested, this, &ListWindow::addUrlRequested);
}

void ListWindowController::layoutBar() {
    // extra is the width gained over the design. At 500 it is 125, so the field grows to 425 and
    // ends at 445, and the button moves to 460, keeping the 15 pixel gap. The field stops
    // shrinking at 60. Both widgets must exist before this runs.
    const int extra = barView_->width() - kDesignBarWidth;
    searchField_->setGeometry(20, 11, std::max(60, 300 + extra), 22);
    tagButton_->setGeometry(335 + extra, 13, 20, 20);
}

void ListWindowController::setMainMenu(QMenu* menu) {
    if (!menu || !mainWindow_) return;
    auto* bar = new QMenuBar;
    // QMenuBar::addMenu() does not take ownership, so the menu remains its creator's to delete.
    bar->addMenu(menu);
    mainWindow_->setMenuBar(bar);
}

void ListWindowController::show() {
    // The attribute keeps show() from taking the keyboard focus from the window in use. It is
    // cleared again afterwards so that it does not affect later ways of showing the window.
    mainWindow_->setAttribute(Qt::WA_ShowWithoutActivating, true);
    mainWindow_->show();
    mainWindow_->raise();
    mainWindow_->setAttribute(Qt::WA_ShowWithoutActivating, false);
}

void ListWindowController::showAndCenter() { showWindowAndCenterIt(mainWindow_.get()); }

// Hiding keeps the widgets, the search and the selection, so show() can bring the same window
// back.
void ListWindowController::close() { mainWindow_->hide(); }

// The null test covers destruction: reset() clears the pointer before it deletes the window.
bool ListWindowController::isMainWindow() const { return mainWindow_ && mainWindow_->isActiveWindow(); }

void ListWindowController::reloadData() {
    reloadList();
    if (tagListVC_) tagListVC_->reload();
}

void ListWindowController::reloadList() {
    stopAndHideIndicator();
    rows_->reload();
}

void ListWindowController::stopAndHideIndicator() {
    // isHidden() tells whether the bar itself was hidden. isVisible() would also be false while
    // the whole window is hidden, and the bar would then reappear with it.
    if (!indicator_->isHidden()) indicator_->hide();
}

void ListWindowController::searchBykeyWord(const QString& keyword) {
    stopAndHideIndicator();
    rows_->search(keyword);
}

// All three tag choices follow one order: set the title, close the filter bar, hide the indicator,
// and set the base request last. This one and the choice of tags both request AllPosts and differ
// only in the titles passed.
void ListWindowController::tagListViewControllerDidSelectAll() {
    mainWindow_->setWindowTitle(QString());
    if (filterVC()) filterViewControllerDidCloseFilter();
    stopAndHideIndicator();
    rows_->setBaseRequest(PostSearchIndex::BaseRequest::AllPosts, {});
}

void ListWindowController::tagListViewControllerDidSelectNoTag() {
    mainWindow_->setWindowTitle(StringTable::text("Tag_NO_Tag"));
    if (filterVC()) filterViewControllerDidCloseFilter();
    stopAndHideIndicator();
    rows_->setBaseRequest(PostSearchIndex::BaseRequest::PostsWithoutTags, {});
}

void ListWindowController::tagListViewControllerDidSelectTags(const QStringList& titles) {
    // One tag names the window; none or several leave the title empty. front() is evaluated only
    // when there is exactly one title, so an empty list is fine here.
    mainWindow_->setWindowTitle(titles.size() == 1 ? displayText(titles.front()) : QString());
    if (filterVC()) filterViewControllerDidCloseFilter();
    stopAndHideIndicator();
    rows_->setBaseRequest(PostSearchIndex::BaseRequest::AllPosts, titles);
}

// Only the plain Down key is consumed; the other events handled here still go on to the base class
// and their widget. KeypadModifier is masked out because some platforms, macOS among them, set it
// for ordinary arrow keys.
bool ListWindowController::eventFilter(QObject* watched, QEvent* event) {
    if (watched == mainWindow_.get() && event->type() == QEvent::WindowActivate) {
        windowDidBecomeKey();
    } else if (watched == mainWindow_.get() && event->type() == QEvent::WindowDeactivate) {
        windowDidResignKey();
    } else if (watched == barView_ && event->type() == QEvent::Resize) {
        layoutBar();
    } else if (watched == contentView_ && event->type() == QEvent::Resize) {
        // The cast relies on the type check in the condition above it.
        layoutContent(static_cast<const QResizeEvent*>(event)->size());
    } else if (watched == searchField_ && event->type() == QEvent::KeyPress &&
               static_cast<QKeyEvent*>(event)->key() == Qt::Key_Down &&
               (static_cast<QKeyEvent*>(event)->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier) {
        // Only a plain Down leaves the field; Shift-Down, Alt-Down and the like edit in it.
        listTableView_->setFocus();
        // Selection starts at the first row in view rather than row 0, so a scrolled list stays
        // where it is. With an empty list only the focus moves.
        if (!rows_->items().empty()) listTableView_->selectRow(listTableView_->visibleRows().first);
        return true;
    }
    return ListWindow::eventFilter(watched, event);
}

}  // namespace corvat
