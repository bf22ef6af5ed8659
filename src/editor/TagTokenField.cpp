/*
 * Keeps a list of tokens and shows it as chip labels in front of a frameless line edit. Typing a
 * separator, Return, a chosen completion, loss of focus and Backspace all change the list through
 * setTokens, the one method that writes tokens_. It splits its input again, so callers may pass
 * raw text, then rebuilds the chips and emits tokensChanged. What follows the last separator stays
 * in the line edit and is handed to the completion source, whose answer fills the popup.
 */
#include "editor/TagTokenField.h"

#include "controls/DisplayText.h"

#include <QAbstractItemView>
#include <QCompleter>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QStringListModel>

namespace corvat {

namespace {

constexpr int kInnerMargin = 3;
constexpr int kChipSpacing = 4;
constexpr int kMinimumTextWidth = 60;

bool isSeparator(QChar c) { return c.isSpace() || c == QLatin1Char(','); }

}  // namespace

// A token is added only when current holds something, so runs of separators add nothing: "a, b"
// gives "a" at the comma, nothing at the space, and "b" after the loop.
QStringList TagTokenField::splitIntoTokens(const QString& text) {
    QStringList parts;
    QString current;
    for (const QChar c : text) {
        if (isSeparator(c)) {
            if (!current.isEmpty()) parts.append(current);
            current.clear();
        } else {
            current.append(c);
        }
    }
    if (!current.isEmpty()) parts.append(current);
    return parts;
}

TagTokenField::TagTokenField(QWidget* parent) : QFrame(parent) {
    setFrameShape(QFrame::StyledPanel);
    setFrameShadow(QFrame::Sunken);
    setAutoFillBackground(true);
    setBackgroundRole(QPalette::Base);

    lineEdit_ = new QLineEdit(this);
    lineEdit_->setFrame(false);
    lineEdit_->installEventFilter(this);
    setFocusProxy(lineEdit_);
    setFocusPolicy(Qt::StrongFocus);

    completionModel_ = new QStringListModel(this);
    completer_ = new QCompleter(completionModel_, this);
    completer_->setCompletionMode(QCompleter::PopupCompletion);
    completer_->setModelSorting(QCompleter::UnsortedModel);
    // The completer is tied to the line edit with setWidget and not QLineEdit::setCompleter, so
    // the edit does not filter or open the popup itself; updateCompletions does that.
    completer_->setWidget(lineEdit_);

    // textEdited is emitted for user edits but not for setText, so the setText calls in the
    // handlers below do not start it again.
    connect(lineEdit_, &QLineEdit::textEdited, this, &TagTokenField::textEdited);
    connect(lineEdit_, &QLineEdit::returnPressed, this, &TagTokenField::commitPendingText);
    connect(completer_, qOverload<const QString&>(&QCompleter::activated), this, &TagTokenField::completionActivated);
    relayout();
}

void TagTokenField::setTokens(const QStringList& tokens) {
    QStringList clean;
    for (const QString& token : tokens) clean.append(splitIntoTokens(token));
    if (clean == tokens_) return;
    tokens_ = clean;
    rebuildChips();
    emit tokensChanged();
}

void TagTokenField::commitPendingText() {
    const QStringList parts = splitIntoTokens(lineEdit_->text());
    // The text is cleared before setTokens emits tokensChanged, so a listener finds the line edit
    // already empty.
    lineEdit_->clear();
    if (completer_->popup()->isVisible()) completer_->popup()->hide();
    if (parts.isEmpty()) return;
    setTokens(tokens_ + parts);
}

void TagTokenField::textEdited(const QString& text) {
    qsizetype lastSeparator = -1;
    // The search runs from the end to find the last separator. For "foo,bar ba" it is at index 7:
    // "foo,bar" becomes two tokens and "ba" stays as the typed part.
    for (qsizetype i = text.size() - 1; i >= 0; --i) {
        if (isSeparator(text.at(i))) {
            lastSeparator = i;
            break;
        }
    }
    QString typed = text;
    if (lastSeparator >= 0) {
        const QStringList parts = splitIntoTokens(text.left(lastSeparator));
        typed = text.mid(lastSeparator + 1);
        lineEdit_->setText(typed);
        if (!parts.isEmpty()) setTokens(tokens_ + parts);
    }
    updateCompletions(typed);
}

void TagTokenField::updateCompletions(const QString& typed) {
    // Calling an empty std::function would throw, so an unset source counts as having no
    // completions.
    const QStringList completions = typed.isEmpty() || !completionSource_ ? QStringList() : completionSource_(typed);
    completionModel_->setStringList(completions);
    if (completions.isEmpty()) {
        completer_->popup()->hide();
        return;
    }
    // The list is already matched and ordered: the completer shows it as it is.
    completer_->setCompletionPrefix(QString());
    completer_->complete(lineEdit_->rect());
}

// The completion replaces the typed part and is then split like typed text, so one that holds a
// space becomes two tokens.
void TagTokenField::completionActivated(const QString& completion) {
    lineEdit_->setText(completion);
    commitPendingText();
}

bool TagTokenField::eventFilter(QObject* watched, QEvent* event) {
    // Leaving the field ends the tag; the completion popup taking the focus does not.
    if (watched == lineEdit_ && event->type() == QEvent::FocusOut &&
        static_cast<QFocusEvent*>(event)->reason() != Qt::PopupFocusReason)
        commitPendingText();
    if (watched == lineEdit_ && event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Backspace && lineEdit_->text().isEmpty() && !tokens_.isEmpty()) {
            // The token is taken off a copy because setTokens compares its argument with tokens_;
            // shortening tokens_ itself would make the two equal and skip the new chips and the
            // signal.
            QStringList fewer = tokens_;
            fewer.removeLast();
            setTokens(fewer);
            return true;
        }
    }
    return QFrame::eventFilter(watched, event);
}

void TagTokenField::resizeEvent(QResizeEvent* event) {
    QFrame::resizeEvent(event);
    relayout();
}

void TagTokenField::rebuildChips() {
    // The old labels are deleted at once, so pointers taken from chips() do not outlive a change
    // of tokens.
    qDeleteAll(chips_);
    chips_.clear();
    for (const QString& token : tokens_) {
        auto* chip = new QLabel(this);
        chip->setTextFormat(Qt::PlainText);
        chip->setText(displayText(token));
        chip->setStyleSheet(
            QStringLiteral("QLabel { background: #d5dbdb; color: #2c3e50; border-radius: 7px;"
                           " padding: 0px 6px; }"));
        // relayout reads the chip widths, so each chip gets its size first.
        chip->adjustSize();
        chip->show();
        chips_.append(chip);
    }
    relayout();
}

void TagTokenField::relayout() {
    const QRect inner = contentsRect().adjusted(kInnerMargin, 0, -kInnerMargin, 0);
    int needed = 0;
    for (const QLabel* chip : chips_) needed += chip->width() + kChipSpacing;
    // When the chips do not fit, the oldest ones slide out on the left so the typing stays visible.
    const int shift = qMax(0, needed + kMinimumTextWidth - inner.width());
    int x = inner.x() - shift;
    for (QLabel* chip : chips_) {
        chip->move(x, inner.y() + (inner.height() - chip->height()) / 2);
        x += chip->width() + kChipSpacing;
    }
    // With an inner width of 200 and chips of 80 and 90, needed is 84 + 94 = 178 and shift is 178
    // + 60 - 200 = 38; the edit starts at 140 and keeps its minimum of 60.
    lineEdit_->setGeometry(x, inner.y(), qMax(kMinimumTextWidth, inner.right() + 1 - x), inner.height());
}

}  // namespace corvat
