// The tree dump that kzmkmtd's tree output and the reader's trace print.
#include "mtd16-item.h"

#include <cstdarg>
#include <cstdio>

namespace MTD16 {

static QByteArray format(const char *fmt, ...) __attribute__((format(printf, 1, 2)));

static QByteArray format(const char *fmt, ...)
{
    va_list args;
    va_start(args, fmt);
    va_list again;
    va_copy(again, args);
    const int size = std::vsnprintf(nullptr, 0, fmt, args);
    va_end(args);
    QByteArray out;
    if (size > 0) {
        out.resize(size + 1);
        std::vsnprintf(out.data(), size_t(size) + 1, fmt, again);
        out.resize(size);
    }
    va_end(again);
    return out;
}

static void dumpLine(QByteArray &out, const Item *item, int row, int indent)
{
    static const char *const labels[] = { "Root", "Tag", "Enums", "Enum", "Bits", "Bit" };
    out.append(QByteArray(qMax(indent, 0), ' '));
    out.append(format("%3d ", row));
    const ItemType type = item->type;
    // The root and the lists show their kind alone; every other entry its
    // kind (a number when unknown), name and id.
    if (type == Root || type == Enums || type == Bits) {
        out.append(labels[type]);
        out.append('\n');
        return;
    }
    const QByteArray label = type >= Root && type <= Bit ? QByteArray(labels[type])
                                                         : QByteArray::number(unsigned(type));
    const unsigned long long id = item->id;
    out.append(format("%s: %s = 0x%04llX\n", label.constData(), item->name.toLocal8Bit().constData(), id));
}

// Children get their row from the loop, so a long list costs no search.
static void dumpTree(QByteArray &out, const Item *item, int row, int indent)
{
    dumpLine(out, item, row, indent);
    for (int i = 0; i < item->children.size(); ++i)
        dumpTree(out, item->children.at(i), i, indent + 2);
}

QByteArray Item::dumpText(int indent) const
{
    QByteArray out;
    dumpTree(out, this, row(), indent);
    return out;
}

void Item::dump(int indent) const
{
    dump(indent, row());
}

void Item::dump(int indent, int row) const
{
    QByteArray text;
    dumpTree(text, this, row, indent);
    std::fwrite(text.constData(), 1, size_t(text.size()), stderr);
    std::fflush(stderr);
}

} // namespace MTD16
