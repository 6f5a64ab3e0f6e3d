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
    out.append(QByteArray(qMax(indent, 0), ' '));
    out.append(format("%3d ", row));
    const QByteArray name = item->name.toLocal8Bit();
    const unsigned long long id = item->id;
    switch (item->type) {
    case Root:
        out.append("Root\n");
        break;
    case Tag:
        out.append(format("Tag: %s = 0x%04llX\n", name.constData(), id));
        break;
    case Enums:
        out.append("Enums\n");
        break;
    case Enum:
        out.append(format("Enum: %s = 0x%04llX\n", name.constData(), id));
        break;
    case Bits:
        out.append("Bits\n");
        break;
    case Bit:
        out.append(format("Bit: %s = 0x%04llX\n", name.constData(), id));
        break;
    default:
        out.append(format("%u: %s = 0x%04llX\n", unsigned(item->type),
                                        name.constData(), id));
        break;
    }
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
    const QByteArray text = dumpText(indent);
    std::fwrite(text.constData(), 1, size_t(text.size()), stderr);
    std::fflush(stderr);
}

} // namespace MTD16
