#ifndef VZ_BOOKMARK_WIDGET_H
#define VZ_BOOKMARK_WIDGET_H

#include <QWidget>

class BookmarkModel;
class QListView;
class QModelIndex;

// The bookmark dock's content: the bookmarks in a list; a click on one, or
// Return on it, triggers it once. A double-click is a click that the view
// also reports as an activation, and a style may activate on every click:
// an activation that only repeats a click of the mouse triggers nothing.
class BookmarkWidget : public QWidget
{
    Q_OBJECT

public:
    explicit BookmarkWidget(QWidget *parent = nullptr);
    ~BookmarkWidget() override;

    void setModel(BookmarkModel *model);
    BookmarkModel *model() const { return m_model; }
    QListView *view() const { return m_view; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private slots:
    void trigger(const QModelIndex &index);
    void onActivated(const QModelIndex &index);

private:
    QListView *m_view;
    BookmarkModel *m_model = nullptr;
    // Whether the latest input to the view came from the mouse.
    bool m_byMouse = false;
};

#endif
