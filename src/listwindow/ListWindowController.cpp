#include "listwindow/ListWindowController.h"

#include "listwindow/CVTListTableCellView.h"
#include "listwindow/CVTListTableRowView.h"
#include "listwindow/ListImages.h"
#include "controls/TitleBarWindow.h"
#include "controls/WindowCentering.h"
#include "platform/StringTable.h"
#include "platform/UserDefaults.h"
#include "store/AppContext.h"
#include "store/CVTDefaults.h"
#include "store/Entities.h"

#include <QClipboard>
#include <QDesktopServices>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <QProgressBar>
#include <QPushButton>

namespace corvat {

namespace {

constexpr int kDesignBarWidth = 375;  // the bar width the search field and button frames are given for

}  // namespace

ListWindowController::ListWindowController(AppContext& context, QObject* parent)
    : ListWindow(parent), store_(context.objectStore()), client_(context.apiClient()), saver_(context),
      index_(store_) {
    windowDidLoad();
}

ListWindowController::~ListWindowController() {
    delete mainWindow_.data();
}

void ListWindowController::windowDidLoad() {
    initWindowUI();
    initSearchField();
    initTagButton();
    initTagView();
    configTableView();
    fetchRequest_ = PostSearchIndex::BaseRequest::AllPosts;
    showUrl_ = CVTDefaults::suite()->boolForKey(CVTDefaultsShowUrl);
    index_.refresh();
    items_ = index_.rows(fetchRequest_, {}, nullptr);
    listTableView_->reloadData();
    if (items_.empty()) {
        indicator_->show();
    }
    configKeyCommands();
}

void ListWindowController::initWindowUI() {
    auto* window = new TitleBarWindow;
    window->resize(kDesignBarWidth, 640);
    window->setMinimumSize(kDesignBarWidth, 300);
    mainWindow_ = window;
    // The bar is a band in the list's colour that holds the search field and the tag button.
    window->setBarDrawHandler(
        [](QPainter& painter, const QRect& bounds) { painter.fillRect(bounds, CVTListTableRowView::backgroundColor()); });
    barView_ = window->barView();
    barView_->installEventFilter(this);
    listTableView_ = new CVTTableView;
    window->setContentView(listTableView_);
    QPalette palette = listTableView_->viewport()->palette();
    palette.setColor(QPalette::Window, CVTListTableRowView::backgroundColor());
    listTableView_->viewport()->setPalette(palette);
    listTableView_->viewport()->setAutoFillBackground(true);
    listTableView_->setFrameShape(QFrame::NoFrame);
    indicator_ = new QProgressBar(listTableView_->viewport());
    indicator_->setRange(0, 0);
    indicator_->setTextVisible(false);
    indicator_->setGeometry(kDesignBarWidth / 2 - 40, 40, 80, 8);
    indicator_->hide();
}

void ListWindowController::initSearchField() {
    searchField_ = new QLineEdit(barView_);
    searchField_->setGeometry(20, 11, 300, 22);
    searchField_->setClearButtonEnabled(true);
    searchField_->installEventFilter(this);
    connect(searchField_, &QLineEdit::textEdited, this, [this](const QString& text) { searchBykeyWord(text); });
}

void ListWindowController::initTagButton() {
    tagButton_ = new QPushButton(barView_);
    tagButton_->setGeometry(335, 13, 20, 20);
    tagButton_->setFlat(true);
    tagButton_->setText(QString());
    tagButton_->setIcon(ListImages::icon(QStringLiteral("Menu")));
    connect(tagButton_, &QPushButton::clicked, this, [this] { toggleTagView(); });
}

void ListWindowController::initTagView() {}

void ListWindowController::toggleTagView() {}

void ListWindowController::filterViewControllerDidCloseFilter() {}

void ListWindowController::addPasteboardUrl(const QString&) {}

void ListWindowController::configTableView() {
    listTableView_->setDataSource(this);
    connect(listTableView_, &CVTTableView::boundsChanged, this, &ListWindowController::tableViewBoundsChanged);
    connect(listTableView_, &CVTTableView::rowDoubleClicked, this, &ListWindowController::openBookmark);
}

void ListWindowController::layoutBar() {
    const int extra = barView_->width() - kDesignBarWidth;
    searchField_->setGeometry(20, 11, std::max(60, 300 + extra), 22);
    tagButton_->setGeometry(335 + extra, 13, 20, 20);
}

void ListWindowController::setMainMenu(QMenu* menu) {
    if (!menu || !mainWindow_) return;
    auto* bar = new QMenuBar;
    bar->addMenu(menu);
    static_cast<TitleBarWindow*>(mainWindow_.data())->setMenuBar(bar);
}

void ListWindowController::show() {
    mainWindow_->setAttribute(Qt::WA_ShowWithoutActivating, true);
    mainWindow_->show();
    mainWindow_->raise();
    mainWindow_->setAttribute(Qt::WA_ShowWithoutActivating, false);
}

void ListWindowController::showAndCenter() {
    showWindowAndCenterIt(mainWindow_);
}

void ListWindowController::close() {
    mainWindow_->hide();
}

bool ListWindowController::isMainWindow() const {
    return mainWindow_ && mainWindow_->isActiveWindow();
}

void ListWindowController::reloadData() {
    index_.refresh();
    rebuildRows();
}

void ListWindowController::rebuildRows() {
    const int oldRow = listTableView_->selectedRow();
    const ObjectHandle<Post> selected = oldRow >= 0 ? items_.handle(std::size_t(oldRow)) : ObjectHandle<Post>();
    stopAndHideIndicator();
    showUrl_ = CVTDefaults::suite()->boolForKey(CVTDefaultsShowUrl);
    items_ = index_.rows(fetchRequest_, filterKeys_, isSearching_ ? searchResults_.get() : nullptr);
    listTableView_->reloadData();
    if (oldRow < 0) return;
    // The selection stays on its bookmark; only when that one is no longer listed does it keep
    // the row number.
    if (const std::optional<std::size_t> row = items_.rowOf(selected)) {
        listTableView_->selectRow(int(*row));
    } else if (std::size_t(oldRow) < items_.size()) {
        listTableView_->selectRow(oldRow);
    } else {
        listTableView_->selectRow(-1);
    }
}

void ListWindowController::stopAndHideIndicator() {
    if (!indicator_->isHidden()) indicator_->hide();
}

std::shared_ptr<Post> ListWindowController::selectedPost() const {
    const int row = listTableView_->selectedRow();
    return row < 0 ? nullptr : items_.post(std::size_t(row));
}

void ListWindowController::searchBykeyWord(const QString& keyword) {
    isSearching_ = !keyword.isEmpty();
    searchResults_ = index_.search(keyword);
    rebuildRows();
}

void ListWindowController::tagListViewControllerDidSelectAll() {
    mainWindow_->setWindowTitle(QString());
    if (filterVC()) filterViewControllerDidCloseFilter();
    filterKeys_.clear();
    fetchRequest_ = PostSearchIndex::BaseRequest::AllPosts;
    rebuildRows();
}

void ListWindowController::tagListViewControllerDidSelectNoTag() {
    mainWindow_->setWindowTitle(StringTable::text("Tag_NO_Tag"));
    if (filterVC()) filterViewControllerDidCloseFilter();
    filterKeys_.clear();
    fetchRequest_ = PostSearchIndex::BaseRequest::PostsWithoutTags;
    rebuildRows();
}

void ListWindowController::tagListViewControllerDidSelectTags(const QStringList& titles) {
    mainWindow_->setWindowTitle(titles.size() == 1 ? titles.front() : QString());
    if (filterVC()) filterViewControllerDidCloseFilter();
    filterKeys_ = titles;
    fetchRequest_ = PostSearchIndex::BaseRequest::AllPosts;
    rebuildRows();
}

void ListWindowController::clickTag(const QString&) {
    // The tag pills filter through the filter bar, which comes with the tag column.
}

void ListWindowController::tableViewBoundsChanged() {
    if (!showShortcutHint_) return;
    showShortcutHint_ = false;
    refreshVisiableRows();
}

void ListWindowController::refreshCurrentRows() {
    showUrl_ = CVTDefaults::suite()->boolForKey(CVTDefaultsShowUrl);
    refreshVisiableRows();
    listTableView_->noteHeightsChanged();
}

void ListWindowController::refreshVisiableRows() {
    const auto [first, last] = listTableView_->visibleRows();
    for (int row = first; row <= last; ++row) {
        if (QWidget* cell = listTableView_->cellForRow(row)) configCell(cell, row);
    }
}

int ListWindowController::numberOfRows() const {
    return int(items_.size());
}

int ListWindowController::heightOfRow(int row) const {
    const std::shared_ptr<Post> post = items_.post(std::size_t(row));
    if (!post) return 50;
    const bool tagged = !post->toMany(Post::kTags).empty();
    const int height = tagged ? (showUrl_ ? 90 : 75) : (showUrl_ ? 75 : 50);
    return post->repo() ? height + 25 : height;
}

QString ListWindowController::identifierOfRow(int row) const {
    const std::shared_ptr<Post> post = items_.post(std::size_t(row));
    return post && post->repo() ? CVTListTableCellView::kRepoIdentifier : CVTListTableCellView::kPlainIdentifier;
}

QWidget* ListWindowController::makeCell(const QString& identifier) {
    return new CVTListTableCellView(identifier == CVTListTableCellView::kRepoIdentifier);
}

void ListWindowController::configCell(QWidget* cell, int row) {
    auto* view = static_cast<CVTListTableCellView*>(cell);
    if (const std::shared_ptr<Post> post = items_.post(std::size_t(row))) {
        view->configure(*post, showUrl_, [this](const QString& title) { clickTag(title); }, shortcutHintOfRow(row));
    } else {
        // Deleted since the last reload: the row stays empty until the list is reloaded.
        view->clear();
    }
}

bool ListWindowController::eventFilter(QObject* watched, QEvent* event) {
    if (watched == mainWindow_ && event->type() == QEvent::WindowActivate) {
        windowDidBecomeKey();
    } else if (watched == mainWindow_ && event->type() == QEvent::WindowDeactivate) {
        windowDidResignKey();
    } else if (watched == barView_ && event->type() == QEvent::Resize) {
        layoutBar();
    } else if (watched == searchField_ && event->type() == QEvent::KeyPress &&
               static_cast<QKeyEvent*>(event)->key() == Qt::Key_Down) {
        listTableView_->setFocus();
        if (!items_.empty()) listTableView_->selectRow(listTableView_->visibleRows().first);
        return true;
    }
    return ListWindow::eventFilter(watched, event);
}

}  // namespace corvat
