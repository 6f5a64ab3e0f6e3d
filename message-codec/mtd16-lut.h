#ifndef MTD16_LUT_H
#define MTD16_LUT_H

#include "mtd16-item.h"
#include "mtd16-name-index.h"

#include <QHash>
#include <QString>
#include <QStringView>

#include <memory>
#include <vector>

// Read-only name indexes built from a definition tree, so that messages can
// be shown and typed with names. They keep copies: the tree may change or go
// away while they live.
namespace MTD16 {

// The enum values or the bits of one tag, by number and by name.
class ItemDataLut
{
public:
    ItemDataLut() = default;
    ItemDataLut(const ItemDataLut &) = delete;
    ItemDataLut &operator=(const ItemDataLut &) = delete;

    // Adds a copy of the item's data, with its effective display mode, under
    // the low 32 bits of its id and, when it has one, under its name. A later
    // record replaces an earlier one of the same number or name.
    void addItem(const Item *item);

    bool isEmpty() const { return m_byNumber.isEmpty(); }
    int count() const { return m_byNumber.size(); }
    const ItemData *find(quint32 number) const;
    const ItemData *find(const QString &name) const;
    const ItemData *find(QStringView name) const;

private:
    std::vector<std::unique_ptr<ItemData>> m_records;
    QHash<quint32, const ItemData *> m_byNumber;
    NameIndex<ItemData> m_byName;
};

// One tag: its own data (with the display mode written on the tag itself)
// and its enum values and bits.
class TagData : public ItemData
{
public:
    explicit TagData(const Item *item);
    TagData(const TagData &) = delete;
    TagData &operator=(const TagData &) = delete;

    ItemDataLut bits;
    ItemDataLut enums;
};

class TagDataLut
{
public:
    // Indexes the valid tags directly under the root; null gives an empty
    // table.
    explicit TagDataLut(const Item *root);
    TagDataLut(const TagDataLut &) = delete;
    TagDataLut &operator=(const TagDataLut &) = delete;

    bool isEmpty() const { return m_byNumber.isEmpty(); }
    int count() const { return m_byNumber.size(); }
    const TagData *findTag(quint32 tag) const;
    const TagData *findTag(const QString &name) const;
    const TagData *findTag(QStringView name) const;

    // The tag's name, or "0x" and its hexadecimal code when unknown.
    QString tagName(unsigned tag) const;
    // The enum value's name; else the number in the tag's display mode, or
    // in unsigned decimal for an unknown tag.
    QString enumName(unsigned tag, unsigned value) const;
    // The bit's name, else its number in decimal.
    QString bitName(unsigned tag, unsigned bit) const;
    // Numbers by name; -1 when not found.
    int enumNumber(unsigned tag, const QString &name) const;
    int bitNumber(unsigned tag, const QString &name) const;
    int tagNumber(const QString &name) const;

private:
    std::vector<std::unique_ptr<TagData>> m_records;
    QHash<quint32, const TagData *> m_byNumber;
    NameIndex<TagData> m_byName;
};

} // namespace MTD16

#endif // MTD16_LUT_H
