#pragma once

#include <QFrame>
#include <QList>
#include <QStringList>

#include <functional>

class QCompleter;
class QLabel;
class QLineEdit;
class QStringListModel;

namespace corvat {

// A one-line field of tag tokens drawn as chips, followed by the text being typed. Typed text is
// split into tokens at white space and commas; Return, leaving the field or committing the
// pending text turns the rest into a token too. A token is never empty and never holds white
// space. Backspace in the empty text removes the last token. While a tag is typed a popup offers
// the completions the completion source gives for the typed part, in the order given.
class TagTokenField final : public QFrame {
    Q_OBJECT
public:
    using CompletionSource = std::function<QStringList(const QString& typed)>;

    explicit TagTokenField(QWidget* parent = nullptr);

    QStringList tokens() const { return tokens_; }
    // Every given text is split the way typed text is; empty parts are dropped.
    void setTokens(const QStringList& tokens);
    void setCompletionSource(CompletionSource source) { completionSource_ = std::move(source); }

    // Turns the text being typed into tokens.
    void commitPendingText();

    QLineEdit* lineEdit() const { return lineEdit_; }
    QCompleter* completer() const { return completer_; }
    QList<QLabel*> chips() const { return chips_; }

    // The parts of a text between white space and commas, without empty ones.
    static QStringList splitIntoTokens(const QString& text);

signals:
    void tokensChanged();

protected:
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void textEdited(const QString& text);
    void completionActivated(const QString& completion);
    void updateCompletions(const QString& typed);
    void rebuildChips();
    void relayout();

    QStringList tokens_;
    QList<QLabel*> chips_;
    QLineEdit* lineEdit_ = nullptr;
    QCompleter* completer_ = nullptr;
    QStringListModel* completionModel_ = nullptr;
    CompletionSource completionSource_;
};

}  // namespace corvat
