#ifndef VZ_BOOKMARK_MODEL_H
#define VZ_BOOKMARK_MODEL_H

#include <QAbstractListModel>

class BookmarkList;
class QAction;

// One row per bookmark of a list, for the dock and the dialog. A single
// row is dragged as "x-bookmark-move" data and dropped onto the row whose
// place it takes; a move is announced as changes of the two rows.
class BookmarkModel : public QAbstractListModel
{
    Q_OBJECT

public:
    explicit BookmarkModel(BookmarkList *list, QObject *parent = nullptr);
    ~BookmarkModel() override;

    BookmarkList *list() const { return m_list; }

    QAction *index2action(const QModelIndex &index) const;
    QModelIndex action2index(const QAction *action) const;

    void itemChanged(const QModelIndex &index);
    void itemChanged(const QAction *action);
    bool insertRow(int row, QAction *action);
    bool removeRow(int row);
    bool moveRow(int from, int to);

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QStringList mimeTypes() const override;
    QMimeData *mimeData(const QModelIndexList &indexes) const override;
    bool dropMimeData(const QMimeData *data, Qt::DropAction action, int row, int column,
                      const QModelIndex &parent) override;
    Qt::DropActions supportedDropActions() const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;

signals:
    void bookmarksChanged();
    void selectIndex(const QModelIndex &index);

private:
    BookmarkList *m_list;
};

#endif
