/*
 * Builds, in code, the definition tree the tests load and the messages a simulated device sends.
 * Two helpers make items under a parent: addItem gives each one an id, marks it as having one and
 * names it; addList makes an unnamed container under a tag. definitionsFile builds the tree,
 * encodes it with the XML writer and deletes it, so it returns bytes only. Every message builder
 * opens elements with beginMessage and closes each with endMessage in the reverse order, and
 * stream joins the bytes of several messages.
 */
#include "sim-messages.h"

#include "mtd16-writer.h"

namespace Sim {

namespace {

// The item is made with new and handed to the parent through appendChild; the returned pointer
// lets the caller add children under it or set flags on it.
MTD16::Item *addItem(MTD16::Item *parent, MTD16::ItemType type, quint64 id, const QString &name)
{
    auto *item = new MTD16::Item;
    item->type = type;
    item->id = id;
    item->hasId = true;
    item->name = name;
    parent->appendChild(item);
    return item;
}

// A list has no id and no name; it only groups children, such as the enums, under its tag.
MTD16::Item *addList(MTD16::Item *tag, MTD16::ItemType type)
{
    auto *list = new MTD16::Item;
    list->type = type;
    tag->appendChild(list);
    return list;
}

} // namespace

MTD16::Item *definitions()
{
    auto *root = new MTD16::Item;
    root->type = MTD16::Root;
    addItem(root, MTD16::Tag, Msg, QStringLiteral("Msg"));
    addItem(root, MTD16::Tag, Status, QStringLiteral("Status"));
    addItem(root, MTD16::Tag, Items, QStringLiteral("Items"));
    addItem(root, MTD16::Tag, Get, QStringLiteral("Get"));
    addItem(root, MTD16::Tag, Count, QStringLiteral("Count"));
    // Mode is the only tag given children: an Enums list holding Fast as 2 and Ready as 3.
    MTD16::Item *mode = addItem(root, MTD16::Tag, Mode, QStringLiteral("Mode"));
    MTD16::Item *enums = addList(mode, MTD16::Enums);
    addItem(enums, MTD16::Enum, 2, QStringLiteral("Fast"));
    addItem(enums, MTD16::Enum, 3, QStringLiteral("Ready"));
    addItem(root, MTD16::Tag, Flag, QStringLiteral("Flag"));
    addItem(root, MTD16::Tag, Name, QStringLiteral("Name"));
    addItem(root, MTD16::Tag, Blob, QStringLiteral("Blob"));
    // The flag is set through the pointer addItem returns, after the item is already in the tree.
    addItem(root, MTD16::Tag, Secret, QStringLiteral("Secret"))->secure = true;
    return root;
}

QByteArray definitionsFile()
{
    MTD16::Item *root = definitions();
    MTD16::WriterXml writer;
    // The tree must be encoded before the delete below, which frees it with every child.
    const QByteArray bytes = writer.encode(root);
    delete root;
    return bytes;
}

MTD16::Message counted(int count, const QString &name)
{
    MTD16::Message m;
    m.beginMessage(Msg);
    m.appendInt(Count, count);
    m.appendString(Name, name);
    m.endMessage();
    return m;
}

MTD16::Message withList()
{
    MTD16::Message m;
    m.beginMessage(Msg);
    m.appendInt(Count, 1);
    m.beginMessage(Items);
    m.appendInt(Count, 2);
    m.appendBool(Flag, true);
    m.endMessage();
    m.endMessage();
    return m;
}

// Opens `levels` Items lists and closes the same number before closing Msg; with levels 0 the
// result is Msg(Count=1).
MTD16::Message nested(int levels)
{
    MTD16::Message m;
    m.beginMessage(Msg);
    for (int i = 0; i < levels; ++i)
        m.beginMessage(Items);
    m.appendInt(Count, 1);
    for (int i = 0; i < levels; ++i)
        m.endMessage();
    m.endMessage();
    return m;
}

MTD16::Message mostElements()
{
    MTD16::Message m;
    m.beginMessage(Msg);
    // An element with no data costs only its header, so n counts how many fit in the room after
    // the outer tag field; for example 100 bytes of room and 6-byte headers give 16, and the 4
    // bytes left over stay unused.
    const int n = (MTD16::Message::MaxLength - MTD16::Message::TagFieldSize) / MTD16::Message::HeaderSize;
    for (int i = 0; i < n; ++i)
        m.appendData(Count, nullptr, 0);
    m.endMessage();
    return m;
}

MTD16::Message longestBlob()
{
    MTD16::Message m;
    m.beginMessage(Msg);
    // The length leaves room for the outer tag field and for the Blob's own header, so this one
    // element fills the message to its limit.
    QByteArray bytes(MTD16::Message::MaxLength - MTD16::Message::TagFieldSize - MTD16::Message::HeaderSize, '\0');
    for (int i = 0; i < bytes.size(); ++i)
        bytes[i] = char(i * 7);
    m.appendByteArray(Blob, bytes);
    m.endMessage();
    return m;
}

MTD16::Message mixed(int i)
{
    MTD16::Message m;
    // Five shapes in turn; a negative i gives a negative remainder and lands in the default case.
    switch (i % 5) {
    case 0:   // 10 bytes
        m.beginMessage(Status);
        // Flag alternates with the parity of i.
        m.appendBool(Flag, i & 1);
        m.endMessage();
        break;
    case 1:   // 20 bytes
        m.beginMessage(Msg);
        m.appendInt(Count, i);
        // Mode is 2 (Fast) for even i and 3 (Ready) for odd i.
        m.appendInt(Mode, 2 + (i & 1));
        m.endMessage();
        break;
    case 2:   // 33 bytes
        m.beginMessage(Msg);
        m.appendInt(Count, i);
        // The number is padded to three digits, so the name always has ten characters for i of
        // zero or more: i = 7 gives "sensor-007".
        m.appendString(Name, QStringLiteral("sensor-%1").arg(i % 1000, 3, 10, QLatin1Char('0')));
        m.appendBool(Flag, true);
        m.endMessage();
        break;
    case 3:   // 43 bytes, nested
        m.beginMessage(Msg);
        m.appendInt(Count, i);
        m.beginMessage(Items);
        m.appendInt(Count, i % 7);
        m.appendInt(Mode, 3);
        m.beginMessage(Items);
        m.appendBool(Flag, false);
        m.endMessage();
        m.endMessage();
        m.appendString(Name, QStringLiteral("abc"));
        m.endMessage();
        break;
    default: { // 60 bytes, nested
        m.beginMessage(Get);
        m.beginMessage(Items);
        m.appendInt(Count, i);
        m.appendByteArray(Blob, QByteArray(16, char(i)));
        m.endMessage();
        // Padded to two digits: i = 4 gives "reading-04".
        m.appendString(Name, QStringLiteral("reading-%1").arg(i % 100, 2, 10, QLatin1Char('0')));
        m.appendInt(Mode, 2);
        m.endMessage();
        break;
    }
    }
    return m;
}

QByteArray stream(const QList<MTD16::Message> &messages)
{
    QByteArray bytes;
    // Bytes are joined in list order with nothing between them; an empty list gives an empty
    // array.
    for (const MTD16::Message &m : messages)
        bytes += m.bytes();
    return bytes;
}

} // namespace Sim
