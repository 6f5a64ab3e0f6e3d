#ifndef MRU_MODEL_H
#define MRU_MODEL_H

#include <QAbstractListModel>

class FileList;

// The recent-project list as a list model whose rows the user reorders by
// dragging and removes. It changes the list without saving it: the owner
// saves on mruChanged().
class MRUModel : public QAbstractListModel
{
    Q_OBJECT

public:
    static const char MimeType[];

    explicit MRUModel(QObject *parent = nullptr);

    void setFiles(FileList *list);
    QString file(int row) const;
    QString file(const QModelIndex &index) const { return file(index.row()); }

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QModelIndex index(int row, int column, const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    Qt::DropActions supportedDragActions() const override;
    Qt::DropActions supportedDropActions() const override;
    QStringList mimeTypes() const override;
    QMimeData *mimeData(const QModelIndexList &indexes) const override;
    bool dropMimeData(const QMimeData *data, Qt::DropAction action, int row, int column,
                      const QModelIndex &parent) override;

    // Removes the rows of the indexes, the last one first.
    void deleteIndexes(const QModelIndexList &indexes);

signals:
    void mruChanged();
    void itemRemoved(const QString &str);

private:
    bool isRow(int row) const;

    FileList *files = nullptr;
};

#endif
