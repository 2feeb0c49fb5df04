// The help window of the program: the HTML pages of share/help in a browser of its
// own, with their table of contents and back/forward, so help needs no desktop browser.
#pragma once

#include <QUrl>
#include <QWidget>

class QAction;
class QTextBrowser;
class QTreeWidget;

namespace velaris::app {

// One entry of the table of contents: a page or a heading (`file#id`) of the help folder.
struct HelpTopic {
    QString title;
    QString target; // relative to the help folder
    int level = 0;  // 0: page, 1: heading of the page above
};

// The contents: each page (index first) and the headings with an id on the index page.
std::vector<HelpTopic> helpTopics(const QString& helpDir);

class THelpWindow : public QWidget {
    Q_OBJECT
public:
    THelpWindow(const QString& helpDir, QWidget* parent = nullptr);

    void showPage(const QUrl& url);

    QTextBrowser* browser() const { return browser_; }
    QTreeWidget* contents() const { return contents_; }
    QAction* backAction() const { return back_; }
    QAction* forwardAction() const { return forward_; }

private:
    QString dir_;
    QTextBrowser* browser_;
    QTreeWidget* contents_;
    QAction* back_;
    QAction* forward_;
};

} // namespace velaris::app
