#include "mtd16-item.h"

#include <algorithm>

namespace MTD16 {

bool ItemData::operator==(const ItemData &other) const
{
    return type == other.type && id == other.id && name == other.name
        && comment == other.comment && displayMode.mode == other.displayMode.mode
        && displayMode.digits == other.displayMode.digits && hasId == other.hasId
        && secure == other.secure;
}

Item::Item() = default;

Item::Item(const ItemData &data)
    : ItemData(data)
{
}

Item::~Item()
{
    qDeleteAll(children);
}

void Item::appendChild(Item *item)
{
    item->parent = this;
    children.append(item);
}

void Item::insertChildBefore(int index, Item *item)
{
    item->parent = this;
    if (index <= 0)
        children.prepend(item);
    else if (index >= children.size())
        children.append(item);
    else
        children.insert(index, item);
}

Item *Item::takeChild(int index)
{
    if (index < 0 || index >= children.size())
        return nullptr;
    return children.takeAt(index);
}

void Item::removeChild(int index)
{
    delete takeChild(index);
}

Item *Item::child(int index)
{
    return index >= 0 && index < children.size() ? children.at(index) : nullptr;
}

const Item *Item::child(int index) const
{
    return index >= 0 && index < children.size() ? children.at(index) : nullptr;
}

int Item::row() const
{
    return parent ? int(parent->children.indexOf(const_cast<Item *>(this))) : 0;
}

void Item::sortChildrenByType()
{
    std::stable_sort(children.begin(), children.end(),
                     [](const Item *a, const Item *b) { return int(a->type) > int(b->type); });
}

int Item::findBut(unsigned id, const Item *except) const
{
    for (int i = 0; i < children.size(); ++i) {
        const Item *c = children.at(i);
        if (c != except && c->hasId && c->id == quint64(id))
            return i;
    }
    return -1;
}

int Item::findBut(const QString &name, const Item *except) const
{
    for (int i = 0; i < children.size(); ++i) {
        const Item *c = children.at(i);
        if (c != except && c->name == name)
            return i;
    }
    return -1;
}

unsigned Item::enumCount() const
{
    unsigned count = 0;
    quint64 counter = 0;
    for (const Item *c : children) {
        if (!c->hasId)
            continue;
        if (count == 0) {
            counter = quint32(c->id);
            if (counter > 1)
                return 0;
        } else {
            if (c->id != counter + 1)
                return 0;
            ++counter;
        }
        ++count;
    }
    return count;
}

Item *Item::findInTagByItemType(ItemType wanted) const
{
    if (type != Tag)
        return nullptr;
    for (Item *c : children) {
        if (c->type == wanted)
            return c;
    }
    return nullptr;
}

Item::CollisionFlags Item::findCollision() const
{
    CollisionFlags flags;
    if (!parent)
        return flags;
    for (const Item *sibling : parent->children) {
        if (sibling == this)
            continue;
        if (hasId && sibling->hasId && sibling->id == id)
            flags |= IdCollision;
        if (!name.isEmpty() && sibling->name == name)
            flags |= NameCollision;
    }
    return flags;
}

bool Item::isNewline() const
{
    return children.isEmpty() && !hasId && name.isEmpty() && comment.isEmpty()
        && (type == Tag || type == Enum || type == Bit);
}

bool Item::isComment() const
{
    return type != Root && children.isEmpty() && !hasId && name.isEmpty() && !comment.isEmpty();
}

bool Item::isValid(ItemType wanted) const
{
    if (!hasId)
        return false;
    if (name.isEmpty())
        return wanted == Enum && type == Enum;
    if (int(wanted) == -1)
        return type == Tag || type == Enum || type == Bit;
    return type == wanted;
}

const DisplayMode &Item::displayMode() const
{
    for (const Item *item = this; item; item = item->parent) {
        if (item->ItemData::displayMode.mode != DisplayMode::Default)
            return item->ItemData::displayMode;
    }
    return ItemData::displayMode;
}

QString Item::formatId() const
{
    if (type == Tag)
        return tag2hex(quint32(id));
    return formatNumber(id, displayMode());
}

ItemType Item::matchingParentType(ItemType type)
{
    switch (type) {
    case Tag:
        return Root;
    case Enums:
    case Bits:
        return Tag;
    case Enum:
        return Enums;
    case Bit:
        return Bits;
    default:
        return ItemType(-1);
    }
}

} // namespace MTD16
