#ifndef MTD16_ITEM_H
#define MTD16_ITEM_H

#include "mtd16.h"

#include <QFlags>
#include <QList>
#include <QString>

namespace MTD16 {

// Kind of a definition entry; -1 means not set.
enum ItemType : int {
    Root = 0,
    Tag = 1,
    Enums = 2,
    Enum = 3,
    Bits = 4,
    Bit = 5
};

// The value record of a definition entry.
class ItemData
{
public:
    ItemType type = ItemType(-1);
    // Tag code (Tag), value (Enum) or bit number (Bit).
    quint64 id = 0;
    QString name;
    // Comment text; for a Root the document type text of the file.
    QString comment;
    DisplayMode displayMode;
    bool hasId = false;
    // Values of the tag are hidden when debugging.
    bool secure = false;

    bool operator==(const ItemData &other) const;
    bool operator!=(const ItemData &other) const { return !(*this == other); }
};

// A node of a definition tree. It owns its children.
class Item : public ItemData
{
public:
    enum CollisionFlag {
        NameCollision = 1,
        IdCollision = 2
    };
    Q_DECLARE_FLAGS(CollisionFlags, CollisionFlag)

    QList<Item *> children;
    Item *parent = nullptr;

    Item();
    explicit Item(const ItemData &data);
    ~Item();
    Item(const Item &) = delete;
    Item &operator=(const Item &) = delete;

    void appendChild(Item *item);
    void insertChildBefore(int index, Item *item);
    Item *takeChild(int index);
    void removeChild(int index);
    Item *child(int index);
    const Item *child(int index) const;
    int row() const;
    void sortChildrenByType();

    int findBut(unsigned id, const Item *except) const;
    int findBut(const QString &name, const Item *except) const;
    unsigned enumCount() const;
    Item *findInTagByItemType(ItemType type) const;
    CollisionFlags findCollision() const;
    bool isNewline() const;
    bool isComment() const;
    bool isValid(ItemType type) const;
    const DisplayMode &displayMode() const;
    QString formatId() const;
    static ItemType matchingParentType(ItemType type);

    // Prints the subtree to standard error (see mtd16-dump.cpp).
    void dump(int indent) const;
    // The same for a caller that knows the item's row, which row() would
    // have to search for in a long list.
    void dump(int indent, int row) const;
    // The same text, for callers that want it elsewhere.
    QByteArray dumpText(int indent) const;
};

} // namespace MTD16

Q_DECLARE_OPERATORS_FOR_FLAGS(MTD16::Item::CollisionFlags)

#endif // MTD16_ITEM_H
