#pragma once

#include <QColor>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>

class QLabel;
class QPushButton;
class QWidget;

namespace corvat {

class CVTAddPostFloatViewControllerDelegate;

// The red banner that offers a URL found on the clipboard, with an Add button. It slides away by
// itself after a while (3 s), or at once when Add is clicked; it reports that once, when the slide
// starts, and goes (view and controller) when the slide has ended. The URL is outside input: it is
// shown as plain text on one line, elided, with an escaped tooltip.
class CVTAddPostFloatViewController final : public QObject {
    Q_OBJECT
public:
    static QColor backgroundColor() { return QColor(231, 76, 60); }
    static QColor labelColor() { return QColor(255, 255, 255, 204); }
    static constexpr int kDismissAfterMs = 3000;
    static constexpr int kSlideMs = 250;
    static constexpr int kHeight = 50;

    // The view is made at once and the dismiss timer starts with it.
    explicit CVTAddPostFloatViewController(const QString& url, QObject* parent = nullptr,
                                           int dismissAfterMs = kDismissAfterMs);
    ~CVTAddPostFloatViewController() override;

    const QString& url() const { return url_; }
    QWidget* view() const { return view_; }
    QLabel* hintLabel() const { return hintLabel_; }
    QLabel* urlLabel() const { return urlLabel_; }
    QPushButton* addBtn() const { return addBtn_; }
    bool isDismissed() const { return dismissed_; }
    bool isTimerArmed() const { return dismissTimer_.isActive(); }
    // Not owned: a delegate that goes before the banner clears it first.
    void setDelegate(CVTAddPostFloatViewControllerDelegate* delegate) { delegate_ = delegate; }

    // Puts the banner across the host's top edge, above the host's other children; its width
    // follows the host's from then on.
    void showIn(QWidget* host);
    // The Add button: asks for the add window on the URL, then slides away.
    void add();
    // Slides the banner up to the host's top edge and away, and reports it; a banner slides away
    // once, whoever asks.
    void dismissFloatingView();

signals:
    // Add was clicked: the list window opens the add window for the URL.
    void addRequested(const QString& url);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void layoutParts();

    QString url_;
    QPointer<QWidget> view_;
    QLabel* hintLabel_ = nullptr;
    QLabel* urlLabel_ = nullptr;
    QPushButton* addBtn_ = nullptr;
    QPointer<QWidget> host_;
    CVTAddPostFloatViewControllerDelegate* delegate_ = nullptr;
    QTimer dismissTimer_;
    bool dismissed_ = false;
};

}  // namespace corvat
