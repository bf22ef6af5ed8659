#pragma once

#include <QPixmap>
#include <QString>
#include <QWidget>

#include <functional>

class QLabel;

namespace corvat {

class Post;

// The cell of one bookmark row: favicon, unread mark, title, host line, tag pills and, in the
// repository cell, the repository's language, stars and forks. Everything from outside is shown
// as plain text. Cells are reused for other rows: configure fills every part anew.
class CVTListTableCellView final : public QWidget {
    Q_OBJECT
public:
    static inline const QString kPlainIdentifier = QStringLiteral("CVTListTableCell");
    static inline const QString kRepoIdentifier = QStringLiteral("CVTListTableRepoCell");

    explicit CVTListTableCellView(bool repoCell, QWidget* parent = nullptr);

    // Fills the cell; tag pills call clickTag with their title. A shortcut hint from 1 to 10 shows
    // that number's image in place of the favicon; 0 shows the favicon.
    void configure(const Post& post, bool showUrl, const std::function<void(const QString&)>& clickTag,
                   int shortcutHint = 0);
    // Empties the cell (its bookmark is gone).
    void clear();
    // Shows the host's cached favicon when there is one; otherwise the image stays.
    void setFaviconURL(const QString& url);
    void fillFaviconImage(const QPixmap& image);

    // The folder of cached favicons, one file per host named after it.
    static QString cachePath();
    // A host fit to name a file in that folder.
    static bool isSafeFileName(const QString& host);
    static QPixmap defaultFavicon();

    QLabel* titleLabel() const { return titleLabel_; }
    QLabel* urlLabel() const { return urlLabel_; }
    QWidget* tagPanel() const { return tagPanel_; }
    QWidget* unreadView() const { return unreadView_; }
    QLabel* faviconView() const { return faviconView_; }
    QLabel* languageLabel() const { return languageLabel_; }
    QLabel* starCountLabel() const { return starCountLabel_; }
    QLabel* forkCountLabel() const { return forkCountLabel_; }
    QLabel* languageView() const { return languageView_; }
    QLabel* starView() const { return starView_; }
    QLabel* forkView() const { return forkView_; }
    bool isFaviconDefault() const { return faviconIsDefault_; }
    // The application image in the favicon's place ("favicon-default", "shortcut-<n>"); empty
    // while the host's own favicon is shown.
    const QString& faviconImageName() const { return faviconImageName_; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void layoutParts();

    bool repoCell_;
    bool showUrl_ = false;
    bool faviconIsDefault_ = true;
    QString faviconImageName_;
    QLabel* titleLabel_;
    QLabel* urlLabel_;
    QWidget* tagPanel_;
    QWidget* unreadView_;
    QLabel* faviconView_;
    QLabel* languageLabel_ = nullptr;
    QLabel* starCountLabel_ = nullptr;
    QLabel* forkCountLabel_ = nullptr;
    QLabel* languageView_ = nullptr;
    QLabel* starView_ = nullptr;
    QLabel* forkView_ = nullptr;
};

}  // namespace corvat
