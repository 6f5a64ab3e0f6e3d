// Fuzz target: a key map file through mergeFile, merged twice into one map
// (the second time every key is already there), then every item looked at.
#include "tagmap.h"

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>

#include <cstdlib>

namespace {

void check(bool condition)
{
    if (!condition)
        std::abort();
}

QString mapFile()
{
    static QTemporaryDir dir;
    return dir.filePath(QStringLiteral("fuzz.csv"));
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    static QCoreApplication app(*argc, *argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString path = mapFile();
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return 0;
    file.write(reinterpret_cast<const char *>(data), qint64(size));
    file.close();

    TagMap map;
    map.mergeFile(path);
    const QList<unsigned int> keys = map.keys();
    map.mergeFile(path);
    check(map.keys() == keys);
    check(map.errors.size() <= 21);
    for (unsigned int key : keys) {
        const TagMapItem *item = map.lookup(key);
        check(item && item->key == key && key != 0);
        // Each byte read gives at most one UTF-16 unit.
        check(item->name.size() <= 1022 && item->description.size() <= 4094 && item->icon.size() <= 254);
        for (auto it = item->enums.cbegin(); it != item->enums.cend(); ++it) {
            check(it.key() == it->value);
            check(!it->keyText().isEmpty());
        }
        TagMap::typeName(key);
    }
    return 0;
}
