/*
 * Builds, in code, a small MTD16 definition tree for the codec tests, with no definition file to
 * read. addItem makes one item and appends it to a parent, and addTag puts a tag directly under
 * the root. list finds a tag's Enums or Bits list or creates it, so every addEnum or addBit on one
 * tag shares a single list item. makeDefinitions fills a Root item with one tag per data type,
 * plus tags with enum names, bit names, a hex display mode or the secure flag. hex turns spaced
 * hex text into the bytes that the tests compare against.
 */
#ifndef CODEC_FIXTURE_H
#define CODEC_FIXTURE_H

// A small definition tree for the codec tests, built in code.

#include "mtd16-item.h"

#include <QByteArray>
#include <QString>

namespace CodecFixture {

// Fills in type, id, name and comment and appends the item to parent before returning it, so the
// caller gets back an item that is already part of the tree; hasId is false only for the Enums and
// Bits lists made by list.
inline MTD16::Item *addItem(MTD16::Item *parent, MTD16::ItemType type, quint64 id, const QString &name,
                            const QString &comment = QString(), bool hasId = true)
{
    auto *item = new MTD16::Item;
    item->type = type;
    item->id = id;
    item->hasId = hasId;
    item->name = name;
    item->comment = comment;
    parent->appendChild(item);
    return item;
}

inline MTD16::Item *addTag(MTD16::Item *root, quint64 id, const QString &name)
{
    return addItem(root, MTD16::Tag, id, name);
}

// The Enums or Bits list of a tag, made on first use.
inline MTD16::Item *list(MTD16::Item *tag, MTD16::ItemType listType)
{
    // An existing list is reused, so Fast, Ready and 7 all end up in Mode's single Enums list.
    if (MTD16::Item *l = tag->findInTagByItemType(listType))
        return l;
    // A list item has no id of its own: id 0 with hasId false.
    return addItem(tag, listType, 0, QString(), QString(), false);
}

inline MTD16::Item *addEnum(MTD16::Item *tag, quint64 id, const QString &name, const QString &comment = QString())
{
    return addItem(list(tag, MTD16::Enums), MTD16::Enum, id, name, comment);
}

inline MTD16::Item *addBit(MTD16::Item *tag, quint64 id, const QString &name)
{
    return addItem(list(tag, MTD16::Bits), MTD16::Bit, id, name);
}

// Tags of every data type, named as the tests use them.
inline MTD16::Item *makeDefinitions()
{
    auto *root = new MTD16::Item;
    root->type = MTD16::Root;
    // The IDs fall into the ranges that the byte tests use for each type, e.g. 0x1001 for
    // integers, 0x3001 for strings, 0x9001 for addresses and 0xC001 for nested elements.
    addTag(root, 0xF001, QStringLiteral("Msg"));
    addTag(root, 0xC001, QStringLiteral("Items"));
    addTag(root, 0xD001, QStringLiteral("Get"));
    addTag(root, 0xE001, QStringLiteral("Got"));
    addTag(root, 0x1005, QStringLiteral("Count"));
    addTag(root, 0x2003, QStringLiteral("Flag"));
    addTag(root, 0x3001, QStringLiteral("Name"));
    addTag(root, 0x0001, QStringLiteral("Blob"));
    addTag(root, 0x4001, QStringLiteral("Day"));
    addTag(root, 0x5001, QStringLiteral("Clock"));
    addTag(root, 0x6001, QStringLiteral("Stamp"));
    addTag(root, 0x9001, QStringLiteral("Addr"));
    addTag(root, 0x8001, QStringLiteral("Pos"));
    addTag(root, 0x8101, QStringLiteral("Box"));
    addTag(root, 0x8201, QStringLiteral("Area"));
    addTag(root, 0x1011, QStringLiteral("index"));

    MTD16::Item *mode = addTag(root, 0x1006, QStringLiteral("Mode"));
    // Mode's values are shown in hex with two digits; its enums name 2 and 3, while 7 has only a
    // comment and no name.
    mode->ItemData::displayMode.mode = MTD16::DisplayMode::Hex;
    mode->ItemData::displayMode.digits = 2;
    addEnum(mode, 2, QStringLiteral("Fast"));
    addEnum(mode, 3, QStringLiteral("Ready"));
    addEnum(mode, 7, QString(), QStringLiteral("seven"));

    MTD16::Item *flags = addTag(root, 0x7001, QStringLiteral("Flags"));
    addBit(flags, 0, QStringLiteral("A"));
    addBit(flags, 2, QStringLiteral("C"));
    addBit(flags, 3, QStringLiteral("D"));
    // Bit 40 lies beyond the first 32 bits, so bit positions are not limited to an int's width.
    addBit(flags, 40, QStringLiteral("High"));

    // An Integer tag with bit names.
    MTD16::Item *mask = addTag(root, 0x1007, QStringLiteral("Mask"));
    // Mask is an integer tag (0x1007) that still has a Bits list, just like the bits tag Flags.
    addBit(mask, 0, QStringLiteral("M0"));

    MTD16::Item *secret = addTag(root, 0x1010, QStringLiteral("Secret"));
    // Secret and Keys are both marked secure; one is an integer tag and the other a nested one.
    secret->secure = true;
    MTD16::Item *keys = addTag(root, 0xC010, QStringLiteral("Keys"));
    keys->secure = true;
    return root;
}

inline QByteArray hex(const char *text)
{
    // Spaces are only there for reading: "0300 0110" is stripped to "03000110" and decoded into
    // the four bytes 03 00 01 10.
    return QByteArray::fromHex(QByteArray(text).replace(' ', ""));
}

} // namespace CodecFixture

#endif // CODEC_FIXTURE_H
