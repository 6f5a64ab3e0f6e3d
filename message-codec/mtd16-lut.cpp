/*
 * Builds lookup tables from a definition tree: TagDataLut copies each valid tag directly under the
 * root into a TagData, and each TagData fills two ItemDataLuts with copies of the valid entries of
 * the tag's first enum list and first bit list. Every table owns its records through unique_ptr in
 * a vector and indexes raw pointers to them by the low 32 bits of the id and by name; the records
 * sit on the heap, so those pointers stay valid as the vector grows.
 */
#include "mtd16-lut.h"

namespace MTD16 {

namespace {

// Every lookup answers at once when its index is empty.
template <typename Key, typename Record>
const Record *lookup(const QHash<Key, const Record *> &index, const Key &key)
{
    // An empty hash answers null without hashing the key.
    return index.isEmpty() ? nullptr : index.value(key, nullptr);
}

} // namespace

void ItemDataLut::addItem(const Item *item)
{
    std::unique_ptr<ItemData> record(new ItemData(*item));
    record->displayMode = item->displayMode();
    // The address is taken before the unique_ptr moves into m_records; the indexes only borrow it.
    const ItemData *r = record.get();
    m_records.push_back(std::move(record));
    m_byNumber.insert(quint32(r->id), r);
    // A nameless item is reachable by number only.
    if (!r->name.isEmpty())
        m_byName.insert(r);
}

const ItemData *ItemDataLut::find(quint32 number) const
{
    return lookup(m_byNumber, number);
}

const ItemData *ItemDataLut::find(const QString &name) const
{
    return m_byName.find(name);
}

const ItemData *ItemDataLut::find(QStringView name) const
{
    return m_byName.find(name);
}

// Only the first list of each kind in a tag counts.
static void addList(ItemDataLut *lut, const Item *tag, ItemType listType, ItemType entryType)
{
    const Item *list = tag->findInTagByItemType(listType);
    if (!list)
        return;
    for (const Item *entry : list->children) {
        if (entry->isValid(entryType))
            lut->addItem(entry);
    }
}

TagData::TagData(const Item *item)
    : ItemData(*item)
{
    addList(&enums, item, Enums, Enum);
    addList(&bits, item, Bits, Bit);
}

TagDataLut::TagDataLut(const Item *root)
{
    if (!root)
        return;
    for (const Item *item : root->children) {
        if (!item->isValid(Tag))
            continue;
        // Tags are indexed by name without the empty-name test that addItem makes.
        m_records.emplace_back(new TagData(item));
        const TagData *r = m_records.back().get();
        m_byNumber.insert(quint32(r->id), r);
        m_byName.insert(r);
    }
}

const TagData *TagDataLut::findTag(quint32 tag) const
{
    return lookup(m_byNumber, tag);
}

const TagData *TagDataLut::findTag(const QString &name) const
{
    return m_byName.find(name);
}

const TagData *TagDataLut::findTag(QStringView name) const
{
    return m_byName.find(name);
}

QString TagDataLut::tagName(unsigned tag) const
{
    const TagData *t = findTag(tag);
    // An unknown tag falls back to its code through tag2hex.
    return t ? t->name : tag2hex(tag);
}

QString TagDataLut::enumName(unsigned tag, unsigned value) const
{
    const TagData *t = findTag(tag);
    if (!t)
        return QString::number(value);
    if (const ItemData *e = t->enums.find(value))
        return e->name;
    // A known tag with an unlisted value is formatted in the tag's display mode, while an unknown
    // tag gives plain decimal.
    return formatNumber(value, t->displayMode);
}

QString TagDataLut::bitName(unsigned tag, unsigned bit) const
{
    const TagData *t = findTag(tag);
    if (t) {
        if (const ItemData *b = t->bits.find(bit))
            return b->name;
    }
    return QString::number(bit);
}

int TagDataLut::enumNumber(unsigned tag, const QString &name) const
{
    const TagData *t = findTag(tag);
    const ItemData *e = t ? t->enums.find(name) : nullptr;
    // -1 marks not found; a found id is returned as its low 32 bits read as int.
    return e ? int(quint32(e->id)) : -1;
}

int TagDataLut::bitNumber(unsigned tag, const QString &name) const
{
    const TagData *t = findTag(tag);
    const ItemData *b = t ? t->bits.find(name) : nullptr;
    return b ? int(quint32(b->id)) : -1;
}

int TagDataLut::tagNumber(const QString &name) const
{
    const TagData *t = findTag(name);
    return t ? int(quint32(t->id)) : -1;
}

} // namespace MTD16
