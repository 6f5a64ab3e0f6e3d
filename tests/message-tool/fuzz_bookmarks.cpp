// Arbitrary bytes read as a bookmark file. A file that loads is written
// again; that document must load without warnings into the same bookmarks
// and be written again to the same bytes. A file that does not load leaves
// the list empty.

#include "bookmark-file.h"
#include "bookmark-list.h"
#include "fuzz_app.h"

#include <QAction>
#include <QBuffer>
#include <QGuiApplication>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace {

void check(bool ok)
{
    if (!ok)
        std::abort();
}

QByteArray written(const BookmarkList &list)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    BookmarkWriter writer;
    check(writer.write(&list, &buffer));
    return bytes;
}

} // namespace

VZ_FUZZ_OFFSCREEN_APP(QGuiApplication)

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size > 200000)
        return 0;
    BookmarkList first;
    BookmarkParser reader(&first);
    if (!reader.parse(QByteArray(reinterpret_cast<const char *>(data), int(size)))) {
        check(first.count() == 0);
        return 0;
    }
    const QByteArray once = written(first);

    BookmarkList second;
    BookmarkParser again(&second);
    check(again.parse(once));
    check(again.warnings.isEmpty());
    check(second.count() == first.count());
    for (int i = 0; i < first.count(); ++i) {
        const QAction *a = first.action(i);
        const QAction *b = second.action(i);
        check(a->isSeparator() == b->isSeparator());
        check(a->data().toString() == b->data().toString());
        // What has nothing but a shortcut is written as a separator.
        if (!a->text().isEmpty() || !a->toolTip().isEmpty() || !a->data().toString().isEmpty()
            || !a->icon().isNull()) {
            check(a->text() == b->text());
            check(a->toolTip() == b->toolTip());
            check(a->shortcut() == b->shortcut());
        }
    }
    check(written(second) == once);
    return 0;
}
