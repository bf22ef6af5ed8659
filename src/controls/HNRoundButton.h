#pragma once

#include <QAbstractButton>
#include <QColor>
#include <QFont>
#include <QRect>

#include <functional>

namespace corvat {

// The tag pill: a rounded rectangle in its background colour with the title centred in its text
// colour, in the 11-pixel system font, and the pointing-hand cursor. A plain click emits clicked();
// an Alt-click only calls clickWithOptionKeyCallback. It never takes the keyboard focus. The title
// (a tag from outside) is drawn as displayText shows it; text() stays the title as given.
class HNRoundButton final : public QAbstractButton {
    Q_OBJECT
public:
    using OptionClickCallback = std::function<void(HNRoundButton*)>;

    // A frame width of 0 becomes the title's width plus 15, a height of 0 becomes 16.
    HNRoundButton(const QString& title, const QRect& frame, const QColor& backgroundColor, const QColor& textColor,
                  double radius, QWidget* parent = nullptr);

    OptionClickCallback clickWithOptionKeyCallback() const { return clickWithOptionKeyCallback_; }
    void setClickWithOptionKeyCallback(OptionClickCallback callback);

    QSize sizeHint() const override { return sizeHint_; }

    // The font the title is drawn with.
    static QFont titleFont();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    QColor bgColor_;
    double radius_;
    QFont titleFont_;
    QColor textColor_;
    Qt::Alignment alignment_;
    QString shownTitle_;
    QSize sizeHint_;
    OptionClickCallback clickWithOptionKeyCallback_;
};

}  // namespace corvat
