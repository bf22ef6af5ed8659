#pragma once

#include "store/PostDraft.h"

#include <QObject>

#include <functional>

namespace corvat {

enum class CVTUpdateType { Add = 0, Edit = 1 };

// The add/edit window. It works on a draft and never changes the store itself: Save hands the
// draft to the finish handler and hides the window, which keeps what was typed; Cancel calls the
// cancel handler. A QObject, so that it can be let go of later (deleteLater) from within its own
// handlers.
class PostEditorWindow : public QObject {
    Q_OBJECT
public:
    using CancelHandler = std::function<void()>;
    using FinishHandler = std::function<void(const PostDraft& draft)>;

    explicit PostEditorWindow(QObject* parent = nullptr) : QObject(parent) {}
    ~PostEditorWindow() override = default;
    virtual void setCancelHandler(CancelHandler handler) = 0;
    virtual void setFinishHandler(FinishHandler handler) = 0;
    virtual void showAndCenter() = 0;
    // Orders the window out without running either handler.
    virtual void close() = 0;
    // Brings the window back after a Save that did not reach the service, with the fields as they
    // were typed and the failure's text, so that Save can be tried again or the edit cancelled.
    virtual void showFailure(const QString& text) = 0;
};

}  // namespace corvat
