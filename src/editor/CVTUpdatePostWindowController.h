#pragma once

#include "windows/PostEditorWindow.h"

#include "store/PostDraft.h"

#include <QList>
#include <QObject>
#include <QStringList>

#include <memory>
#include <optional>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QWidget;

namespace corvat {

class AppContext;
class CVTAPIClient;
class HNRoundButton;
class TagTokenField;

// The add/edit window of one bookmark: URL, title, description, tags, a private box and an
// unread box, with the service's tag suggestions as Ctrl-digit buttons and tag completion from
// the suggestions and the stored tag titles. It works on a draft and never touches the store:
// Save hands the edited draft to the finish handler, Cancel runs the cancel handler. A Save the
// service did not take brings the window back as it was typed, with the failure's text. The
// window is built at its first use.
class CVTUpdatePostWindowController final : public PostEditorWindow {
    Q_OBJECT
public:
    // The content area; the frames of its views are given from its bottom-left corner.
    static constexpr int kWindowWidth = 420;
    static constexpr int kWindowHeight = 330;
    static constexpr int kGrowthAnimationMs = 200;

    // The stored tag titles are read once, here, from the context's store; the suggestions come
    // from its service client, which must outlive the controller.
    CVTUpdatePostWindowController(AppContext& context, const PostDraft& draft, CVTUpdateType updateType);
    ~CVTUpdatePostWindowController() override;

    // PostEditorWindow
    void setCancelHandler(CancelHandler handler) override { cancelHandler_ = std::move(handler); }
    void setFinishHandler(FinishHandler handler) override { finishHandler_ = std::move(handler); }
    void showAndCenter() override;
    void close() override;
    void showFailure(const QString& text) override;

    // Save: a blank URL keeps the window open and shakes it; otherwise the window goes and the
    // finish handler gets the edited draft.
    void create();
    void cancel();

    // The fields written over the given draft; nothing when the URL is blank.
    std::optional<PostDraft> draftFromInput() const;
    // The completions offered for the typed part of a tag.
    QStringList completionsForSubstring(const QString& typed) const;
    // Adds the title as the last token unless it is a token already.
    void addSuggestTag(const QString& title);

    CVTUpdateType updateType() const { return updateType_; }
    QWidget* window();
    QLineEdit* urlField();
    QLineEdit* titleField();
    QPlainTextEdit* descView();
    TagTokenField* tagField();
    QCheckBox* privateCheckbox();
    QCheckBox* toReadCheckbox();
    QLabel* suggestLabel();
    // The text of the last Save that failed; hidden until one did.
    QLabel* failureLabel();
    QPushButton* saveButton();
    QPushButton* cancelButton();
    // The suggestion buttons, in the order they were laid out.
    QList<HNRoundButton*> suggestionButtons() const { return suggestionButtons_; }
    const std::optional<QStringList>& remoteSuggestTags() const { return remoteSuggestTags_; }
    const QStringList& localSuggestTags() const { return localSuggestTags_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void windowDidLoad();
    void buildWindow();
    void fillFields();
    void fillTagFields();
    void initKeyEventMonitor();
    void getSuggestTags();
    void suggestionsArrived(const QStringList& titles);
    void showSuggestTags(const QStringList& titles);
    void placeBottomViews();
    void place(QWidget* view, int x, int y, int width, int height);

    CVTAPIClient& client_;
    PostDraft draft_;
    CVTUpdateType updateType_;
    CancelHandler cancelHandler_;
    FinishHandler finishHandler_;
    std::optional<QStringList> remoteSuggestTags_;
    QStringList localSuggestTags_;
    bool closed_ = false;

    std::unique_ptr<QWidget> window_;
    QLineEdit* urlField_ = nullptr;
    QLineEdit* titleField_ = nullptr;
    QPlainTextEdit* descView_ = nullptr;
    TagTokenField* tagField_ = nullptr;
    QCheckBox* privateCheckbox_ = nullptr;
    QCheckBox* toReadCheckbox_ = nullptr;
    QLabel* suggestLabel_ = nullptr;
    QLabel* failureLabel_ = nullptr;
    QPushButton* saveButton_ = nullptr;
    QPushButton* cancelButton_ = nullptr;
    QList<HNRoundButton*> suggestionButtons_;
};

}  // namespace corvat
