/*
 * Draws one bookmark as a list cell: icon, unread mark, title, host, tag pills and, for repository
 * cells, a row with language and counts. The child widgets are made once in the constructor, and
 * configure fills them anew for each post, so it must overwrite whatever the previous post left.
 * It ends in layoutParts, which resizeEvent also calls. Icons are read from a cache folder on disk
 * by host name, with a plain square when none can be read. The background is painted by
 * CVTListTableRowView::draw.
 */
#include "listwindow/CVTListTableCellView.h"

#include "controls/DisplayText.h"
#include "controls/HNRoundButton.h"
#include "listwindow/CVTListTableRowView.h"
#include "listwindow/ListImages.h"
#include "store/Entities.h"
#include "store/StringHelpers.h"

#include <QDir>
#include <QFileInfo>
#include <QImageReader>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QStandardPaths>
#include <QUrl>

namespace corvat {

namespace {

// The cell's tag pills go: a click on a pill may be reloading the list, which fills this cell
// anew while the pill is still delivering that click, so each pill is taken off the cell now and
// deleted once the event loop is back.
void dropPills(QWidget* panel) {
    // findChildren returns a list of its own, so taking pills off the panel does not disturb the
    // loop.
    for (QWidget* pill : panel->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        pill->hide();
        pill->setParent(nullptr);
        pill->deleteLater();
    }
}

// The cells sit in the table's viewport, whose background role (and so the role its children
// inherit) is Base: a label there would draw in the Text colour. The role is set here so that the
// colour given is the one drawn.
QLabel* plainLabel(QWidget* parent, int pixelSize, const QColor& color) {
    auto* label = new QLabel(parent);
    label->setTextFormat(Qt::PlainText);
    QFont font = label->font();
    font.setPixelSize(pixelSize);
    label->setFont(font);
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, color);
    label->setPalette(palette);
    label->setForegroundRole(QPalette::WindowText);
    return label;
}

constexpr int kUnreadMarkSize = 6;
// A description in a tooltip is cut further on than a line.
constexpr qsizetype kDescriptionLength = 4 * kDisplayTextLength;

// The unread mark: a square of RGB(52, 152, 219) with corners of radius 3.
QPixmap unreadMarkImage() {
    QPixmap image(kUnreadMarkSize, kUnreadMarkSize);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(52, 152, 219));
    painter.drawRoundedRect(QRectF(0, 0, kUnreadMarkSize, kUnreadMarkSize), 3, 3);
    return image;
}

// The count goes through an integer because QString::number writes large doubles with an exponent:
// 1234567.0 would become 1.23457e+06. A missing count gives an empty text, which differs from "0".
QString countText(std::optional<double> count) { return count ? QString::number(qint64(*count)) : QString(); }

}  // namespace

CVTListTableCellView::CVTListTableCellView(bool repoCell, QWidget* parent) : QWidget(parent), repoCell_(repoCell) {
    faviconView_ = new QLabel(this);
    faviconView_->setScaledContents(true);
    auto* unread = new QLabel(this);
    unread->setPixmap(unreadMarkImage());
    unreadView_ = unread;
    titleLabel_ = plainLabel(this, 14, Qt::white);
    urlLabel_ = plainLabel(this, 12, QColor(189, 195, 199));
    tagPanel_ = new QWidget(this);
    // In other cells these six pointers stay null, so code that uses them checks repoCell_ or the
    // pointer first.
    if (repoCell_) {
        languageLabel_ = plainLabel(this, 12, QColor(189, 195, 199));
        starCountLabel_ = plainLabel(this, 12, QColor(189, 195, 199));
        forkCountLabel_ = plainLabel(this, 12, QColor(189, 195, 199));
        const auto icon = [this](const char* name) {
            auto* view = new QLabel(this);
            view->setPixmap(ListImages::pixmap(QString::fromLatin1(name)));
            return view;
        };
        languageView_ = icon("list-language");
        starView_ = icon("list-star");
        forkView_ = icon("list-fork");
    }
}

// Missing values become empty texts rather than being skipped, since a skipped label would go on
// showing the previous post. The post is read during this call and no pointer to it is kept.
void CVTListTableCellView::configure(const Post& post, bool showUrl,
                                     const std::function<void(const QString&)>& clickTag, int shortcutHint) {
    const QString title = displayText(post.title().value_or(QString()));
    QString tooltip = title;
    const std::optional<QString> desc = post.desc();
    if (desc && !desc->isEmpty()) {
        tooltip += QStringLiteral("\n\n") + displayText(*desc, DisplayLines::Kept, kDescriptionLength);
    }
    // Tooltips are rich text when they look like it: outside text is always escaped first.
    const QString escapedTooltip =
        tooltip.isEmpty() ? QString()
                          : QStringLiteral("<p style='white-space:pre-wrap'>%1</p>").arg(tooltip.toHtmlEscaped());

    unreadView_->setVisible(post.toread().value_or(false));

    if (repoCell_) {
        const Repo* repo = post.repo();
        languageLabel_->setText(repo ? displayText(repo->language().value_or(QString())) : QString());
        starCountLabel_->setText(repo ? countText(repo->stargazersCount()) : QString());
        forkCountLabel_->setText(repo ? countText(repo->forksCount()) : QString());
    }

    titleLabel_->setText(title);
    titleLabel_->setToolTip(escapedTooltip);

    const QString url = post.url().value_or(QString());
    faviconIsDefault_ = true;
    // A hint from 1 to 10 takes the place of the favicon; with 0 or 11 the favicon is shown. Under
    // a hint faviconIsDefault_ stays true.
    if (shortcutHint >= 1 && shortcutHint <= 10) {
        faviconImageName_ = ListImages::hintName(shortcutHint);
        faviconView_->setPixmap(ListImages::pixmap(faviconImageName_));
    } else {
        // The default goes in first because setFaviconURL returns without touching the label when
        // it finds no usable image.
        fillFaviconImage(defaultFavicon());
        faviconImageName_ = QStringLiteral("favicon-default");
        setFaviconURL(url);
    }

    // A URL without a host leaves the label empty, while the tooltip still shows the whole text.
    urlLabel_->setText(displayText(QUrl(url).host()));
    urlLabel_->setToolTip(url.isEmpty() ? QString()
                                        : QStringLiteral("<p>%1</p>").arg(displayText(url).toHtmlEscaped()));
    // Kept for layoutParts, which needs it again at later resizes.
    showUrl_ = showUrl;
    urlLabel_->setVisible(showUrl);

    dropPills(tagPanel_);
    int x = 0;
    for (const Tag* tag : post.tags()) {
        const std::optional<QString> tagTitle = tag->title();
        if (!tagTitle || tagTitle->isEmpty()) continue;
        auto* pill =
            new HNRoundButton(*tagTitle, QRect(x, 0, 0, 17), QColor(22, 160, 133), QColor(236, 240, 241), 7, tagPanel_);
        const QString text = *tagTitle;
        // The lambda holds copies of the callback and the title, because a click comes long after
        // the reference and the tag pointer were passed in.
        connect(pill, &HNRoundButton::clicked, this, [clickTag, text] {
            if (clickTag) clickTag(text);
        });
        pill->show();
        // Pills stand in one row with a gap of 2: widths 40 and 30 put them at 0 and 42, and the
        // next at 74. There is no wrapping, so pills beyond the panel's width are clipped.
        x += pill->width() + 2;
    }
    layoutParts();
}

QString CVTListTableCellView::cachePath() {
    return QDir(QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation))
        .filePath(QStringLiteral("Corvat/cache/favicon"));
}

// The host becomes the last part of a path. An empty name or "." would mean the cache folder
// itself, ".." its parent, and a slash would lead into another folder.
bool CVTListTableCellView::isSafeFileName(const QString& host) {
    return !host.isEmpty() && host != QStringLiteral(".") && host != QStringLiteral("..") &&
           !host.contains(QLatin1Char('/')) && !host.contains(QChar(0));
}

void CVTListTableCellView::clear() {
    unreadView_->hide();
    titleLabel_->clear();
    titleLabel_->setToolTip(QString());
    urlLabel_->clear();
    urlLabel_->setToolTip(QString());
    dropPills(tagPanel_);
    // The three labels are null in cells that are not repository cells.
    for (QLabel* label : {languageLabel_, starCountLabel_, forkCountLabel_}) {
        if (label) label->clear();
    }
    fillFaviconImage(defaultFavicon());
    faviconIsDefault_ = true;
    faviconImageName_ = QStringLiteral("favicon-default");
}

// Looks in the cache folder only and downloads nothing. The folder is created even when the host
// is then refused or has no file. Each early return leaves the image and the two favicon fields as
// the caller set them.
void CVTListTableCellView::setFaviconURL(const QString& url) {
    const QString folder = cachePath();
    QDir().mkpath(folder);
    const QString host = QUrl(url).host();
    if (!isSafeFileName(host)) return;
    const QString path = folder + QLatin1Char('/') + host;
    if (!QFileInfo(path).isFile()) return;
    QImageReader reader(path);
    // The files are named after hosts, so what follows the last dot is not a file extension; the
    // format is taken from the content alone.
    reader.setDecideFormatFromContent(true);
    const QImage image = reader.read();
    if (image.isNull()) return;
    fillFaviconImage(QPixmap::fromImage(image));
    faviconIsDefault_ = false;
    faviconImageName_.clear();
}

void CVTListTableCellView::fillFaviconImage(const QPixmap& image) {
    QPixmap rounded(16, 16);
    rounded.fill(Qt::transparent);
    QPainter painter(&rounded);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath clip;
    clip.addRoundedRect(QRectF(0, 0, 16, 16), 3, 3);
    // The clip cuts the corners to radius 3, and the image is stretched to 16 by 16 whatever its
    // proportions.
    painter.setClipPath(clip);
    painter.drawPixmap(QRect(0, 0, 16, 16), image);
    // Painting must end before the pixmap is handed to the label.
    painter.end();
    faviconView_->setPixmap(rounded);
}

QPixmap CVTListTableCellView::defaultFavicon() {
    // Built on the first call and then shared, since a QPixmap needs the application object to
    // exist.
    static const QPixmap image = [] {
        QPixmap pixmap(16, 16);
        pixmap.fill(QColor(189, 195, 199));
        return pixmap;
    }();
    return image;
}

void CVTListTableCellView::layoutParts() {
    const int width = this->width();
    unreadView_->setGeometry(5, 16, kUnreadMarkSize, kUnreadMarkSize);
    faviconView_->setGeometry(15, 11, 16, 16);
    titleLabel_->setGeometry(40, 8, std::max(0, width - 50), 22);
    // With the URL shown, its line is at 32 and the tags at 54; without it the tags move up to 32.
    // The widths leave 40 on the left and 10 on the right.
    int y = 32;
    if (showUrl_) {
        urlLabel_->setGeometry(40, y, std::max(0, width - 50), 16);
        y += 22;
    }
    tagPanel_->setGeometry(40, y, std::max(0, width - 50), 17);
    if (repoCell_) {
        // The repository row is measured from the bottom edge, so it moves with the cell's height
        // and not with showUrl_. The icons are 12 high in lines of 16, hence the offset of 2.
        const int repoY = height() - 28;
        languageView_->setGeometry(40, repoY + 2, 12, 12);
        languageLabel_->setGeometry(56, repoY, 104, 16);
        starView_->setGeometry(170, repoY + 2, 12, 12);
        starCountLabel_->setGeometry(186, repoY, 64, 16);
        forkView_->setGeometry(260, repoY + 2, 12, 12);
        forkCountLabel_->setGeometry(276, repoY, 64, 16);
    }
}

void CVTListTableCellView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    layoutParts();
}

void CVTListTableCellView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    // The selection is a dynamic property read at each paint; while it is unset, toBool gives
    // false.
    CVTListTableRowView::draw(painter, rect(), property("selected").toBool());
}

}  // namespace corvat
