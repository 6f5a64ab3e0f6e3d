#ifndef VZ_BENCH_DEFINITION_TREE_H
#define VZ_BENCH_DEFINITION_TREE_H

// A definition tree for the benchmarks of the definition reader, writer and
// generators: tags of every kind, each code once.

#include "mtd16-item.h"

#include <QVector>

#include <cstdio>
#include <cstdlib>
#include <memory>

namespace BenchTree {

inline MTD16::Item *newItem(MTD16::ItemType type, const QString &name, quint64 id)
{
    auto *item = new MTD16::Item;
    item->type = type;
    item->name = name;
    item->id = id;
    item->hasId = true;
    return item;
}

// `count` distinct tag codes: count / 10 request/answer pairs, a twentieth
// messages, the rest spread over the eight plain types (4,096 codes each).
inline QVector<quint64> tagCodes(int count)
{
    static const unsigned plainTypes[8] = { 1, 2, 3, 4, 5, 6, 7, 9 };
    const int pairs = count / 10;
    const int messages = count / 20;
    const int plain = count - 2 * pairs - messages;
    if (pairs > 0x1000 || messages > 0x1000 || plain > 8 * 0x1000) {
        std::fprintf(stderr, "%d tags have no distinct codes\n", count);
        std::exit(1);
    }
    QVector<quint64> codes;
    codes.reserve(count);
    for (int p = 0; p < pairs; ++p)
        codes << (0xD000u | unsigned(p)) << (0xE000u | unsigned(p));
    for (int m = 0; m < messages; ++m)
        codes << (0xF000u | unsigned(m));
    for (int k = 0; k < plain; ++k)
        codes << ((plainTypes[k % 8] << 12) | unsigned(k / 8));
    return codes;
}

// Every third tag has eight values, every fifth six bits (shown in hex). With
// `groups`, every hundred tags begin with a comment and end with a blank line,
// and every tag has a comment, as hand-written files do.
inline std::unique_ptr<MTD16::Item> makeTree(int tagCount, bool groups)
{
    using namespace MTD16;
    const QVector<quint64> codes = tagCodes(tagCount);
    std::unique_ptr<Item> root(new Item);
    root->type = Root;
    for (int i = 0; i < tagCount; ++i) {
        if (groups && i % 100 == 0) {
            auto *note = new Item;
            note->type = Tag;
            note->comment = QStringLiteral("Group %1").arg(i / 100);
            root->appendChild(note);
        }
        Item *tag = newItem(Tag, QStringLiteral("Tag%1").arg(i), codes.at(i));
        if (groups)
            tag->comment = QStringLiteral("Definition number %1").arg(i);
        if (i % 3 == 0) {
            auto *enums = new Item;
            enums->type = Enums;
            for (int v = 0; v < 8; ++v)
                enums->appendChild(newItem(Enum, QStringLiteral("Value%1").arg(v), quint64(v)));
            tag->appendChild(enums);
        }
        if (i % 5 == 0) {
            auto *bits = new Item;
            bits->type = Bits;
            bits->ItemData::displayMode = { DisplayMode::Hex, 2 };
            for (int b = 0; b < 12; b += 2)
                bits->appendChild(newItem(Bit, QStringLiteral("Bit%1").arg(b), quint64(b)));
            tag->appendChild(bits);
        }
        root->appendChild(tag);
        if (groups && i % 100 == 99 && i + 1 < tagCount) {
            auto *blank = new Item;
            blank->type = Tag;
            root->appendChild(blank);
        }
    }
    return root;
}

// One tag whose list (Enums or Bits) holds `count` named entries numbered
// from 0, each with a comment.
inline std::unique_ptr<MTD16::Item> makeListTree(int count, MTD16::ItemType listType)
{
    using namespace MTD16;
    std::unique_ptr<Item> root(new Item);
    root->type = Root;
    Item *tag = newItem(Tag, QStringLiteral("Big"), listType == Bits ? 0x7001 : 0x1001);
    auto *list = new Item;
    list->type = listType;
    const ItemType entryType = listType == Bits ? Bit : Enum;
    for (int i = 0; i < count; ++i) {
        Item *entry = newItem(entryType, QStringLiteral("Value%1").arg(i), quint64(i));
        entry->comment = QStringLiteral("Entry number %1").arg(i);
        list->appendChild(entry);
    }
    tag->appendChild(list);
    root->appendChild(tag);
    return root;
}

} // namespace BenchTree

#endif
