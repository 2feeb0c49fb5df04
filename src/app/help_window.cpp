/*
 * Builds a table of contents from the HTML files of a folder and shows the pages in a text browser
 * beside it. helpTopics reads the headings with regular expressions and returns a flat list, which
 * the constructor turns into a two-level tree. Pages are loaded through showPage, and the browser
 * keeps the history behind back and forward.
 */
#include "app/help_window.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QSplitter>
#include <QTextBrowser>
#include <QToolBar>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace velaris::app {

namespace {

QString readPage(const QString& file)
{
    QFile f(file);
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

QString firstMatch(const QString& text, const QRegularExpression& re)
{
    const QRegularExpressionMatch m = re.match(text);
    return m.hasMatch() ? m.captured(1).trimmed() : QString();
}

} // namespace

std::vector<HelpTopic> helpTopics(const QString& helpDir)
{
    // The dot does not match a line break, so a heading is found only when it stands on one line;
    // h2 also needs id as its first attribute.
    static const QRegularExpression h1(QStringLiteral("<h1[^>]*>(.*?)</h1>"));
    static const QRegularExpression h2(QStringLiteral("<h2 id=\"([^\"]+)\"[^>]*>(.*?)</h2>"));
    std::vector<HelpTopic> topics;
    QStringList pages = QDir(helpDir).entryList({QStringLiteral("*.html")}, QDir::Files, QDir::Name);
    // Moving index.html to the front gives the order index, then the others by name. If it is
    // absent, readPage returns an empty text and the loop skips it.
    pages.removeAll(QStringLiteral("index.html"));
    pages.prepend(QStringLiteral("index.html"));
    for (const QString& page : pages) {
        const QString text = readPage(QDir(helpDir).filePath(page));
        if (text.isEmpty())
            continue;
        const QString title = firstMatch(text, h1);
        topics.push_back({title.isEmpty() ? page : title, page, 0});
        if (page != QLatin1String("index.html"))
            continue;
        for (auto it = h2.globalMatch(text); it.hasNext();) {
            const QRegularExpressionMatch m = it.next();
            // An index heading with the id keys and the text Клавиши becomes title Клавиши, target
            // index.html#keys, level 1.
            topics.push_back({m.captured(2).trimmed(), page + QLatin1Char('#') + m.captured(1), 1});
        }
    }
    return topics;
}

THelpWindow::THelpWindow(const QString& helpDir, QWidget* parent) : QWidget(parent, Qt::Window), dir_(helpDir)
{
    setObjectName(QStringLiteral("THelpWindow"));
    setWindowTitle(QStringLiteral("Помощь"));
    setAttribute(Qt::WA_DeleteOnClose);

    browser_ = new QTextBrowser;
    browser_->setOpenExternalLinks(true); // web addresses, if any, go to the desktop
    browser_->setSearchPaths({helpDir});

    contents_ = new QTreeWidget;
    contents_->setObjectName(QStringLiteral("Contents"));
    contents_->setHeaderHidden(true);
    QTreeWidgetItem* page = nullptr;
    for (const HelpTopic& t : helpTopics(helpDir)) {
        // A level 1 topic goes under the last page seen; without one it becomes a top entry.
        auto* item = t.level == 0 || page == nullptr ? new QTreeWidgetItem(contents_) : new QTreeWidgetItem(page);
        item->setText(0, t.title);
        item->setData(0, Qt::UserRole, t.target);
        if (t.level == 0)
            page = item;
    }
    contents_->expandAll();
    connect(contents_, &QTreeWidget::itemClicked, this, [this](QTreeWidgetItem* item) {
        showPage(QUrl::fromLocalFile(QDir(dir_).filePath(item->data(0, Qt::UserRole).toString())));
    });

    auto* bar = new QToolBar;
    back_ = bar->addAction(QStringLiteral("Назад"), browser_, &QTextBrowser::backward);
    forward_ = bar->addAction(QStringLiteral("Вперед"), browser_, &QTextBrowser::forward);
    bar->addAction(QStringLiteral("Содержание"), this,
                   [this] { showPage(QUrl::fromLocalFile(QDir(dir_).filePath(QStringLiteral("index.html")))); });
    back_->setShortcut(QKeySequence::Back);
    forward_->setShortcut(QKeySequence::Forward);
    // Off until the browser reports some history; its two signals switch the actions from then on.
    back_->setEnabled(false);
    forward_->setEnabled(false);
    connect(browser_, &QTextBrowser::backwardAvailable, back_, &QAction::setEnabled);
    connect(browser_, &QTextBrowser::forwardAvailable, forward_, &QAction::setEnabled);

    auto* split = new QSplitter;
    split->addWidget(contents_);
    split->addWidget(browser_);
    split->setStretchFactor(1, 1);
    split->setSizes({220, 620});
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(bar);
    layout->addWidget(split);
    resize(860, 640);
}

void THelpWindow::showPage(const QUrl& url)
{
    browser_->setSource(url);
    // show alone does not bring forward a window that is already visible but covered, so it is
    // raised and activated too.
    show();
    raise();
    activateWindow();
}

} // namespace velaris::app
