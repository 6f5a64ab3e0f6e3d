// Helpers shared by the generator tests: read a definition fixture and run
// one of the five generators over it into memory.
#ifndef TESTS_MTD16_GEN_GENERATE_H
#define TESTS_MTD16_GEN_GENERATE_H

#include <QFile>
#include <QString>

#include <memory>

#include "mtd16-cheader.h"
#include "mtd16-cppenum.h"
#include "mtd16-cpplut.h"
#include "mtd16-csharp.h"
#include "mtd16-lua.h"
#include "mtd16-parser.h"

namespace GenTest {

// The generator options as kzmkmtd sets them; -1 keeps the defaults.
struct Options
{
    int firstIndent = -1;
    int secondIndent = -1;
    QString suffix;
    QString prependText;
    QString appendText;
};

inline QString fixturePath(const QString &name)
{
    return QStringLiteral(VZ_SOURCE_DIR "/tests/mtd16/gen/") + name;
}

inline QByteArray readFixture(const QString &name)
{
    QFile file(fixturePath(name));
    if (!file.open(QIODevice::ReadOnly))
        return QByteArray();
    return file.readAll();
}

// The layout options of the reference outputs made with options: the
// suffix Id, a second indentation of four blanks, and the prepend and append
// texts of one fixture pair ("app" for C++, "cs" for C#).
inline Options fixtureOptions(const QString &texts, int firstIndent)
{
    Options o;
    o.firstIndent = firstIndent;
    o.secondIndent = 4;
    o.suffix = QStringLiteral("Id");
    o.prependText = QString::fromUtf8(readFixture(QStringLiteral("prepend-%1.txt").arg(texts)));
    o.appendText = QString::fromUtf8(readFixture(QStringLiteral("append-%1.txt").arg(texts)));
    return o;
}

// Reads definitions from text; null (with the error in *error) on failure.
inline std::unique_ptr<MTD16::Item> parse(const QByteArray &xml, QString *error = nullptr)
{
    MTD16::Parser parser;
    if (!parser.parse(xml)) {
        if (error)
            *error = parser.formatError();
        return nullptr;
    }
    std::unique_ptr<MTD16::Item> tree = std::move(parser.root);
    return tree;
}

// The body of a definition file: tags given as the content of "mtd16".
inline std::unique_ptr<MTD16::Item> parseTags(const QString &tags)
{
    return parse(QStringLiteral("<?xml version=\"1.0\"?>\n<mtd16>\n%1\n</mtd16>\n").arg(tags).toUtf8());
}

template <class W>
QByteArray encodeWith(const MTD16::Item *root, const Options &options, bool layoutOptions)
{
    W writer;
    if (layoutOptions) {
        if (options.firstIndent >= 0 && options.secondIndent >= 0)
            writer.setIndent(options.firstIndent, options.secondIndent);
        writer.suffix = options.suffix;
        writer.prependText = options.prependText;
        writer.appendText = options.appendText;
    }
    return writer.encode(root);
}

// kind: "header", "lua", "cpp", "cpplut" or "csharp". As kzmkmtd does, the C
// header and Lua generators are given no layout options.
inline QByteArray generate(const QString &kind, const MTD16::Item *root, const Options &options = Options())
{
    if (kind == QLatin1String("header"))
        return encodeWith<MTD16::WriterHeader>(root, options, false);
    if (kind == QLatin1String("lua"))
        return encodeWith<MTD16::WriterLua>(root, options, false);
    if (kind == QLatin1String("cpp"))
        return encodeWith<MTD16::WriterCpp>(root, options, true);
    if (kind == QLatin1String("cpplut"))
        return encodeWith<MTD16::WriterCppLut>(root, options, true);
    if (kind == QLatin1String("csharp"))
        return encodeWith<MTD16::WriterCs>(root, options, true);
    return QByteArray();
}

// Every generator given every option, to show that some ignore them.
inline QByteArray generateForced(const QString &kind, const MTD16::Item *root, const Options &options)
{
    if (kind == QLatin1String("header"))
        return encodeWith<MTD16::WriterHeader>(root, options, true);
    if (kind == QLatin1String("lua"))
        return encodeWith<MTD16::WriterLua>(root, options, true);
    return generate(kind, root, options);
}

// The first line where two texts differ, for a readable failure message.
inline QString firstDifference(const QByteArray &actual, const QByteArray &expected)
{
    const QList<QByteArray> a = actual.split('\n');
    const QList<QByteArray> e = expected.split('\n');
    for (int i = 0; i < qMax(a.size(), e.size()); ++i) {
        const QByteArray al = i < a.size() ? a.at(i) : QByteArray("<none>");
        const QByteArray el = i < e.size() ? e.at(i) : QByteArray("<none>");
        if (al != el)
            return QStringLiteral("line %1:\n  actual:   [%2]\n  expected: [%3]")
                .arg(i + 1)
                .arg(QString::fromUtf8(al), QString::fromUtf8(el));
    }
    return QString();
}

} // namespace GenTest

#endif // TESTS_MTD16_GEN_GENERATE_H
