#ifndef DEVICE_VIEW_REGISTRY_MODEL_H
#define DEVICE_VIEW_REGISTRY_MODEL_H

#include "registry.h"
#include "registry_value.h"

#include <QAbstractItemModel>

class TagMap;

// A device's configuration registry as a three-column tree (tag, value,
// description). The one top row stands for the root section; every other
// index carries the handle of the section that holds its row, and its row
// is the entry's position there. Values are shown, edited and parsed back
// by the rules of RegistryValue, whose type names the model offers as its
// own; the registry and the tag map stay the owner's.
class RegistryModel : public QAbstractItemModel, public RegistryType
{
    Q_OBJECT

public:
    enum { TypeRole = Qt::UserRole, KeyRole = Qt::UserRole + 1 };

    explicit RegistryModel(QObject *parent = nullptr);

    void setRegistryHandle(registry_handle *handle);
    registry_handle *registryHandle() const { return m_handle; }
    void setTagMap(const TagMap *map);
    const TagMap *tagMap() const { return m_map; }

    bool isDirty() const;
    // The store's diagnostic lines, each followed by a newline.
    QString dump() const;
    // Creates an entry of the key's type with its zero value (or an empty
    // section) at the end of the section that `parent` denotes; the index of
    // its row (also when it was there already), or an invalid index.
    QModelIndex insertTag(const QModelIndex &parent, unsigned int key);
    // The section an index stands for: the root for the top row, the
    // sub-section of a section row; null otherwise.
    registry_handle *indexToHandle(const QModelIndex &index) const;

    QModelIndex index(int row, int column, const QModelIndex &parent = QModelIndex()) const override;
    QModelIndex parent(const QModelIndex &index) const override;
    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    bool hasChildren(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role = Qt::EditRole) override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    bool removeRows(int row, int count, const QModelIndex &parent = QModelIndex()) override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    QModelIndex buddy(const QModelIndex &index) const override;

    // Text of the top row; the owner may replace it.
    QString rootLabel;

    // The byte forms of RegistryValue, kept here for the model's callers.
    static QPoint toPoint(const void *data, unsigned length);
    static QSize toSize(const void *data, unsigned length);
    static QRectF toRect(const void *data, unsigned length);
    static bool putPointOrSize(registry_handle *handle, unsigned int key, qint64 a, qint64 b);
    static bool putRect(registry_handle *handle, unsigned int key, qint64 x, qint64 y, qint64 width,
                        qint64 height);

private:
    unsigned int keyAt(const QModelIndex &index) const;
    registry_handle *sectionOf(registry_handle *handle, int row) const;
    QVariant entryData(const QModelIndex &index, int role) const;
    QVariant toolTip(const QModelIndex &index, unsigned int key) const;
    bool sectionWhole(registry_handle *handle) const;
    bool hasRoomFor(registry_handle *handle, unsigned int bytes) const;

    QVariant itemValue(registry_handle *handle, unsigned int key, bool edit) const;

    registry_handle *m_handle = nullptr;
    const TagMap *m_map = nullptr;
};

#endif
