#include "editor/CVTUpdatePostWindowController.h"

#include "editor/SuggestionLayout.h"
#include "editor/TagCompletion.h"
#include "editor/TagTokenField.h"

#include "controls/HNRoundButton.h"
#include "controls/WindowCentering.h"
#include "controls/WindowShake.h"

#include "store/AppContext.h"
#include "store/CVTAPIClient.h"
#include "store/CVTDefaults.h"
#include "store/Entities.h"
#include "store/StringHelpers.h"

#include "platform/KeyPosition.h"
#include "platform/StringTable.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QFontInfo>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPropertyAnimation>
#include <QPushButton>
#include <QTimer>

namespace corvat {

namespace {

const QColor kSuggestionBackground(22, 160, 133);
const QColor kSuggestionText(236, 240, 241);
constexpr double kSuggestionRadius = 7.0;
const QColor kFailureText(192, 57, 43);

constexpr int kLabelX = 20;
constexpr int kLabelWidth = 64;
constexpr int kFieldX = 90;
constexpr int kFieldWidth = 310;
constexpr int kLineHeight = 22;

QStringList withoutRepeats(const QStringList& titles) {
    QStringList distinct;
    for (const QString& title : titles) {
        if (!distinct.contains(title)) distinct.append(title);
    }
    return distinct;
}

// A field's label, its font made smaller where the text would not fit the label column.
QLabel* makeLabel(const char* key, QWidget* parent) {
    auto* label = new QLabel(parent);
    label->setTextFormat(Qt::PlainText);
    label->setText(StringTable::text(key));
    QFont font = label->font();
    font.setPixelSize(QFontInfo(font).pixelSize());
    while (font.pixelSize() > 9 && QFontMetrics(font).horizontalAdvance(label->text()) > kLabelWidth)
        font.setPixelSize(font.pixelSize() - 1);
    label->setFont(font);
    return label;
}

}  // namespace

CVTUpdatePostWindowController::CVTUpdatePostWindowController(AppContext& context, const PostDraft& draft,
                                                             CVTUpdateType updateType)
    : client_(context.apiClient()),
      draft_(draft),
      updateType_(updateType),
      localSuggestTags_(Tag::allTagTitles(context.objectStore())) {}

CVTUpdatePostWindowController::~CVTUpdatePostWindowController() {
    if (!window_) return;
    window_->removeEventFilter(this);
    descView_->removeEventFilter(this);
    window_.reset();
}

QWidget* CVTUpdatePostWindowController::window() {
    if (!window_) windowDidLoad();
    return window_.get();
}

QLineEdit* CVTUpdatePostWindowController::urlField() {
    window();
    return urlField_;
}
QLineEdit* CVTUpdatePostWindowController::titleField() {
    window();
    return titleField_;
}
QPlainTextEdit* CVTUpdatePostWindowController::descView() {
    window();
    return descView_;
}
TagTokenField* CVTUpdatePostWindowController::tagField() {
    window();
    return tagField_;
}
QCheckBox* CVTUpdatePostWindowController::privateCheckbox() {
    window();
    return privateCheckbox_;
}
QCheckBox* CVTUpdatePostWindowController::toReadCheckbox() {
    window();
    return toReadCheckbox_;
}
QLabel* CVTUpdatePostWindowController::suggestLabel() {
    window();
    return suggestLabel_;
}
QLabel* CVTUpdatePostWindowController::failureLabel() {
    window();
    return failureLabel_;
}
QPushButton* CVTUpdatePostWindowController::saveButton() {
    window();
    return saveButton_;
}
QPushButton* CVTUpdatePostWindowController::cancelButton() {
    window();
    return cancelButton_;
}

void CVTUpdatePostWindowController::windowDidLoad() {
    buildWindow();
    window_->setWindowTitle(updateType_ == CVTUpdateType::Add ? StringTable::text("Update_Window_Add_Post")
                                                              : StringTable::text("Update_Window_Edit_Post"));
    fillFields();
    getSuggestTags();
    initKeyEventMonitor();
}

void CVTUpdatePostWindowController::place(QWidget* view, int x, int y, int width, int height) {
    view->setGeometry(SuggestionLayout::fromBottomLeft(QRect(x, y, width, height), kWindowHeight));
}

void CVTUpdatePostWindowController::buildWindow() {
    window_ = std::make_unique<QWidget>();
    window_->resize(kWindowWidth, kWindowHeight);
    window_->installEventFilter(this);

    place(makeLabel("Update_Window_Url", window_.get()), kLabelX, 290, kLabelWidth, kLineHeight);
    urlField_ = new QLineEdit(window_.get());
    place(urlField_, kFieldX, 290, kFieldWidth, kLineHeight);

    place(makeLabel("Update_Window_Title", window_.get()), kLabelX, 258, kLabelWidth, kLineHeight);
    titleField_ = new QLineEdit(window_.get());
    place(titleField_, kFieldX, 258, kFieldWidth, kLineHeight);

    place(makeLabel("Update_Window_Description", window_.get()), kLabelX, 228, kLabelWidth, kLineHeight);
    descView_ = new QPlainTextEdit(window_.get());
    place(descView_, kFieldX, 150, kFieldWidth, 100);

    place(makeLabel("Update_Window_Tags", window_.get()), kLabelX, 114, kLabelWidth, kLineHeight);
    tagField_ = new TagTokenField(window_.get());
    place(tagField_, kFieldX, 112, kFieldWidth, 26);
    tagField_->setCompletionSource([this](const QString& typed) { return completionsForSubstring(typed); });

    suggestLabel_ = makeLabel("Update_Window_Suggested", window_.get());
    place(suggestLabel_, kLabelX, 82, kLabelWidth, SuggestionLayout::kButtonHeight);
    suggestLabel_->hide();

    failureLabel_ = new QLabel(window_.get());
    failureLabel_->setObjectName(QStringLiteral("failureLabel"));
    failureLabel_->setTextFormat(Qt::PlainText);
    failureLabel_->setWordWrap(true);
    failureLabel_->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    QFont failureFont = failureLabel_->font();
    failureFont.setPixelSize(11);
    failureLabel_->setFont(failureFont);
    QPalette failurePalette = failureLabel_->palette();
    failurePalette.setColor(QPalette::WindowText, kFailureText);
    failureLabel_->setPalette(failurePalette);
    failureLabel_->hide();

    privateCheckbox_ = new QCheckBox(StringTable::text("Update_Window_Private"), window_.get());
    toReadCheckbox_ = new QCheckBox(StringTable::text("Update_Window_Unread"), window_.get());
    cancelButton_ = new QPushButton(StringTable::text("Update_Window_Cancel"), window_.get());
    cancelButton_->setShortcut(QKeySequence(Qt::Key_Escape));
    saveButton_ = new QPushButton(StringTable::text("Update_Window_Save"), window_.get());
    saveButton_->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Return));
    placeBottomViews();
    connect(saveButton_, &QPushButton::clicked, this, &CVTUpdatePostWindowController::create);
    connect(cancelButton_, &QPushButton::clicked, this, &CVTUpdatePostWindowController::cancel);

    QWidget::setTabOrder(urlField_, titleField_);
    QWidget::setTabOrder(titleField_, descView_);
    QWidget::setTabOrder(descView_, tagField_);
}

// The check boxes and the buttons keep their distance from the bottom as the window grows.
void CVTUpdatePostWindowController::placeBottomViews() {
    const int height = window_->height();
    privateCheckbox_->setGeometry(SuggestionLayout::fromBottomLeft(QRect(kFieldX, 50, 120, 20), height));
    toReadCheckbox_->setGeometry(SuggestionLayout::fromBottomLeft(QRect(220, 50, 150, 20), height));
    cancelButton_->setGeometry(SuggestionLayout::fromBottomLeft(QRect(220, 12, 85, 28), height));
    saveButton_->setGeometry(SuggestionLayout::fromBottomLeft(QRect(315, 12, 85, 28), height));
    failureLabel_->setGeometry(SuggestionLayout::fromBottomLeft(QRect(kLabelX, 8, 192, 36), height));
}

void CVTUpdatePostWindowController::fillFields() {
    titleField_->setText(draft_.title.value_or(QString()));
    urlField_->setText(draft_.url.value_or(QString()));
    descView_->setPlainText(draft_.desc.value_or(QString()));
    if (updateType_ == CVTUpdateType::Edit) {
        privateCheckbox_->setChecked(draft_.shared == false);
        toReadCheckbox_->setChecked(draft_.toread == true);
    } else {
        const auto suite = CVTDefaults::suite();
        if (suite->boolForKey(KCVTDefaultsSetPostPrivate)) privateCheckbox_->setChecked(true);
        if (suite->boolForKey(KCVTDefaultsSetPostUnread)) toReadCheckbox_->setChecked(true);
    }
    fillTagFields();
    if (!draft_.title.value_or(QString()).isEmpty()) tagField_->setFocus(Qt::OtherFocusReason);
    else urlField_->setFocus(Qt::OtherFocusReason);
}

void CVTUpdatePostWindowController::fillTagFields() {
    if (draft_.tags.isEmpty()) return;
    tagField_->setTokens(withoutRepeats(draft_.tags));
}

// Tab in the description moves on to the tags, Shift-Tab back to the title; neither is typed.
void CVTUpdatePostWindowController::initKeyEventMonitor() { descView_->installEventFilter(this); }

bool CVTUpdatePostWindowController::eventFilter(QObject* watched, QEvent* event) {
    if (watched == descView_ && event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        if (KeyPosition::keyCode(*key) == KeyPosition::Tab) {
            const bool backwards = key->modifiers().testFlag(Qt::ShiftModifier) || key->key() == Qt::Key_Backtab;
            if (backwards) titleField_->setFocus(Qt::BacktabFocusReason);
            else tagField_->setFocus(Qt::TabFocusReason);
            return true;
        }
    }
    if (watched == window_.get() && event->type() == QEvent::Resize) placeBottomViews();
    if (watched == window_.get() && event->type() == QEvent::Close && event->spontaneous()) {
        // The title bar's close button is Cancel. A close the program asks for (Quit closes every
        // window first and gives up when one refuses) is let through.
        event->ignore();
        cancel();
        return true;
    }
    return QObject::eventFilter(watched, event);
}

void CVTUpdatePostWindowController::showAndCenter() { showWindowAndCenterIt(window()); }

void CVTUpdatePostWindowController::close() {
    closed_ = true;
    if (window_) window_->hide();
}

std::optional<PostDraft> CVTUpdatePostWindowController::draftFromInput() const {
    const QString url = StringHelpers::trim(urlField_->text());
    if (StringHelpers::isEmpty(url)) return std::nullopt;
    PostDraft draft = draft_;
    draft.url = url;
    draft.title = StringHelpers::trim(titleField_->text());
    draft.shared = !privateCheckbox_->isChecked();
    draft.toread = toReadCheckbox_->isChecked();
    draft.desc = descView_->toPlainText();
    draft.tags = tagField_->tokens();
    return draft;
}

void CVTUpdatePostWindowController::create() {
    window();
    tagField_->commitPendingText();
    const std::optional<PostDraft> draft = draftFromInput();
    if (!draft) {
        // Nothing is lost: the window stays with what was typed until a URL is given.
        shake(window_.get());
        return;
    }
    closed_ = true;
    failureLabel_->hide();
    window_->hide();
    if (const FinishHandler handler = finishHandler_) handler(*draft);
}

void CVTUpdatePostWindowController::showFailure(const QString& text) {
    window();
    closed_ = false;
    failureLabel_->setText(text);
    failureLabel_->setToolTip(text);
    failureLabel_->show();
    // Where it was: the fields, the focus and the suggestions stay as they were left.
    window_->show();
    window_->raise();
    window_->activateWindow();
}

void CVTUpdatePostWindowController::cancel() {
    closed_ = true;
    if (window_) window_->hide();
    if (const CancelHandler handler = cancelHandler_) handler();
}

void CVTUpdatePostWindowController::getSuggestTags() {
    // The bookmark's own address: one typed in later brings no suggestions.
    if (!draft_.url || draft_.url->isEmpty()) return;
    QPointer<CVTUpdatePostWindowController> self(this);
    client_.getPostTagSuggest(
        *draft_.url,
        [self](const QStringList& titles) {
            // An answer for an editor that has gone, or whose window has, is dropped.
            if (!self || self->closed_) return;
            self->suggestionsArrived(titles);
        },
        [](int) {});
}

void CVTUpdatePostWindowController::suggestionsArrived(const QStringList& titles) {
    if (!remoteSuggestTags_) remoteSuggestTags_.emplace();
    const QStringList distinct = withoutRepeats(titles);
    for (const QString& title : distinct) remoteSuggestTags_->prepend(title);
    if (distinct.isEmpty()) return;
    showSuggestTags(distinct);
    suggestLabel_->show();
}

void CVTUpdatePostWindowController::showSuggestTags(const QStringList& titles) {
    // On a later turn, so the label is up before the buttons appear.
    QTimer::singleShot(0, this, [this, titles] {
        if (closed_) return;
        const int height = window_->height();
        // The flip is its own inverse: it also takes the field's frame back to bottom-left measure.
        const QPoint tagOrigin = SuggestionLayout::fromBottomLeft(tagField_->geometry(), height).topLeft();
        QList<HNRoundButton*> buttons;
        QList<int> widths;
        for (const QString& title : titles) {
            auto* button = new HNRoundButton(title, QRect(0, 0, 0, SuggestionLayout::kButtonHeight),
                                             kSuggestionBackground, kSuggestionText, kSuggestionRadius, window_.get());
            buttons.append(button);
            widths.append(button->width());
        }
        const SuggestionLayout::Result layout = SuggestionLayout::layOut(tagOrigin, widths);
        for (qsizetype i = 0; i < buttons.size(); ++i) {
            HNRoundButton* button = buttons[i];
            button->setGeometry(SuggestionLayout::fromBottomLeft(layout.frames[i], height));
            button->setShortcut(SuggestionLayout::shortcutForPosition(int(i) + 1));
            const QString title = titles[i];
            connect(button, &HNRoundButton::clicked, this, [this, title] { addSuggestTag(title); });
            button->show();
            suggestionButtons_.append(button);
        }
        // The window grows downwards; its top edge stays.
        auto* growth = new QPropertyAnimation(window_.get(), "size", window_.get());
        growth->setDuration(kGrowthAnimationMs);
        growth->setStartValue(window_->size());
        growth->setEndValue(QSize(window_->width(), height + layout.growth));
        growth->start(QAbstractAnimation::DeleteWhenStopped);
    });
}

void CVTUpdatePostWindowController::addSuggestTag(const QString& title) {
    QStringList tokens = tagField()->tokens();
    if (tokens.contains(title)) return;
    tokens.append(title);
    tagField_->setTokens(tokens);
}

QStringList CVTUpdatePostWindowController::completionsForSubstring(const QString& typed) const {
    return TagCompletion::completions(typed, remoteSuggestTags_.value_or(QStringList()), localSuggestTags_,
                                      tagField_ ? tagField_->tokens() : QStringList());
}

}  // namespace corvat
