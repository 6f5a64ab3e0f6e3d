// Arbitrary bytes as a character map file. Whatever loads is written in the
// saved form, which must load again to the same map and write the same text.
#include "charmap.h"

#include <QBuffer>
#include <QLoggingCategory>

#include <cstdint>
#include <cstdlib>

namespace {

void check(bool ok)
{
    if (!ok)
        std::abort();
}

bool load(CharacterMap &map, const QByteArray &bytes)
{
    QBuffer buffer;
    buffer.setData(bytes);
    // Unbuffered: the device's own read buffer would only copy the bytes.
    buffer.open(QIODevice::ReadOnly | QIODevice::Unbuffered);
    return map.loadMap(buffer);
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    QLoggingCategory::setFilterRules(QStringLiteral("glyphkiln.charmap.debug=false"));
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    // Loading empties a map first, so two maps serve every run.
    static CharacterMap map;
    static CharacterMap back;
    const bool ok = load(map, QByteArray::fromRawData(reinterpret_cast<const char *>(data), int(size)));

    // Loaded wholly or up to a bad line, the entries are written and read
    // back alike.
    const QByteArray text = map.toText();
    check(load(back, text));
    check(back.map == map.map);
    check(back.toText() == text);
    if (ok && size == 0)
        check(map.map.isEmpty());
    return 0;
}
