// Helpers shared by the definition tree, reader and writer tests.
#ifndef TESTS_MTD16_TREE_TEST_H
#define TESTS_MTD16_TREE_TEST_H

#include "mtd16-item.h"

namespace TreeTest {

// A new entry of `type`; an `id` of -1 leaves it without id.
inline MTD16::Item *makeItem(MTD16::ItemType type, const QString &name = QString(), qint64 id = -1)
{
    MTD16::Item *item = new MTD16::Item;
    item->type = type;
    item->name = name;
    if (id >= 0) {
        item->id = quint64(id);
        item->hasId = true;
    }
    return item;
}

} // namespace TreeTest

#endif // TESTS_MTD16_TREE_TEST_H
