#ifndef DEVICE_VIEW_REGISTRY_MODEL_H
#define DEVICE_VIEW_REGISTRY_MODEL_H

#include "registry.h"

#include <QAbstractItemModel>
#include <QPoint>
#include <QRectF>
#include <QSize>

class TagMap;

// A device's configuration registry as a three-column tree (tag, value,
// description). The one top row stands for the root section; every other
// index carries the handle of the section that holds its row, and its row
// is the entry's position there. Values are shown, edited and parsed back
// one rule per value type; the registry and the tag map stay the owner's.
class RegistryModel : public QAbstractItemModel
{
    Q_OBJECT

public:
    // Value types: the top byte of a key.
    enum Type {
        Binary = 0x00, Int = 0x01, Bool = 0x02, String = 0x03, Date = 0x04, Time = 0x05,
        DateTime = 0x06, BitArray = 0x07, Int64 = 0x08, Enum = 0x10, UInt = 0x11, IPv4Address = 0x14,
        MacAddress = 0x15, IPv6Address = 0x16, UInt64 = 0x18, Password = 0x19, Point = 0x20,
        Rect = 0x21, Size = 0x22, Section = 0xFF
    };
    enum { TypeRole = Qt::UserRole, KeyRole = Qt::UserRole + 1 };
    // Longest Binary or BitArray value that has an edit text.
    enum { MaxEditBytes = 1024 };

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
    QVariant binaryValue(const unsigned char *data, unsigned length, bool edit) const;
    QVariant invalidValue(const unsigned char *data, unsigned length, bool edit) const;
    QVariant boolValue(const unsigned char *data, unsigned length, bool edit) const;
    QVariant dateValue(const unsigned char *data, unsigned length, bool edit) const;
    QVariant timeValue(const unsigned char *data, unsigned length, bool edit) const;
    QVariant dateTimeValue(const unsigned char *data, unsigned length, bool edit) const;
    QVariant bitArrayValue(const unsigned char *data, unsigned length, bool edit) const;
    QVariant ip4Value(const unsigned char *data, unsigned length, bool edit) const;
    QVariant ip6Value(const unsigned char *data, unsigned length, bool edit) const;
    QVariant macValue(const unsigned char *data, unsigned length, bool edit) const;
    QVariant integerValue(unsigned int key, const unsigned char *data, unsigned length, bool edit) const;
    QVariant uIntValue(unsigned int key, const unsigned char *data, unsigned length, bool edit) const;
    QVariant int64Value(unsigned int key, const unsigned char *data, unsigned length, bool edit) const;
    QVariant uInt64Value(unsigned int key, const unsigned char *data, unsigned length, bool edit) const;
    QVariant enumValue(unsigned int key, const unsigned char *data, unsigned length, bool edit) const;
    QVariant pointValue(const unsigned char *data, unsigned length, bool edit) const;
    QVariant sizeValue(const unsigned char *data, unsigned length, bool edit) const;
    QVariant rectValue(const unsigned char *data, unsigned length, bool edit) const;
    QVariant alternateEnumValue(unsigned int key, unsigned int value) const;

    bool setBinaryValue(registry_handle *handle, unsigned int key, const QVariant &value);
    bool setIntegerValue(registry_handle *handle, unsigned int key, const QVariant &value);
    bool setUIntValue(registry_handle *handle, unsigned int key, const QVariant &value);
    bool setBoolValue(registry_handle *handle, unsigned int key, const QVariant &value);
    bool setStringValue(registry_handle *handle, unsigned int key, const QVariant &value);
    bool setDateValue(registry_handle *handle, unsigned int key, const QVariant &value);
    bool setTimeValue(registry_handle *handle, unsigned int key, const QVariant &value);
    bool setDateTimeValue(registry_handle *handle, unsigned int key, const QVariant &value);
    bool setBitArrayValue(registry_handle *handle, unsigned int key, const QVariant &value);
    bool setInt64Value(registry_handle *handle, unsigned int key, const QVariant &value);
    bool setUInt64Value(registry_handle *handle, unsigned int key, const QVariant &value);
    bool setIp4Value(registry_handle *handle, unsigned int key, const QVariant &value);
    bool setIp6Value(registry_handle *handle, unsigned int key, const QVariant &value);
    bool setMacValue(registry_handle *handle, unsigned int key, const QVariant &value);
    bool setEnumValue(registry_handle *handle, unsigned int key, const QVariant &value);
    bool setPointValue(registry_handle *handle, unsigned int key, const QVariant &value);
    bool setSizeValue(registry_handle *handle, unsigned int key, const QVariant &value);
    bool setRectValue(registry_handle *handle, unsigned int key, const QVariant &value);
    bool setPasswordValue(registry_handle *handle, unsigned int key, const QVariant &value);

    registry_handle *m_handle = nullptr;
    const TagMap *m_map = nullptr;
};

#endif
