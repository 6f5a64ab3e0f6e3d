// Runs the preprocessing engine on text in memory, as the tests see it: its
// output, its messages and whether it stopped.
#ifndef KZLPP_TEST_PREPROCESS_H
#define KZLPP_TEST_PREPROCESS_H

#include "lua-parser.h"

#include <QBuffer>
#include <QByteArray>
#include <QList>

namespace KzlppTest {

struct Outcome
{
    bool ok = false;
    bool aborted = false;
    QByteArray output;
    QByteArray messages;
};

// flags: s strip, t trim, C collapse, E warnings as errors, L line markers on.
inline Outcome preprocess(const QByteArray &input, const QByteArray &flags = QByteArray(),
                          const QList<QByteArray> &defines = QList<QByteArray>())
{
    LuaParser parser;
    parser.strip = flags.contains('s');
    parser.trim = flags.contains('t');
    parser.collapse = flags.contains('C');
    parser.warningsAsErrors = flags.contains('E');
    parser.lineDirectives = flags.contains('L');
    QBuffer messages;
    messages.open(QIODevice::WriteOnly);
    parser.setMessageDevice(&messages);
    for (const QByteArray &d : defines) {
        const int eq = d.indexOf('=');
        parser.addDefinition(eq < 0 ? d : d.left(eq), eq < 0 ? QByteArray("1") : d.mid(eq + 1));
    }
    QBuffer output;
    output.open(QIODevice::WriteOnly);
    Outcome o;
    o.ok = parser.parseData(input, QStringLiteral("t.lua"), &output);
    o.aborted = parser.aborted();
    o.output = output.data();
    o.messages = messages.data();
    return o;
}

// The line (or any text) n times over.
inline QByteArray manyLines(const QByteArray &line, int n)
{
    QByteArray out;
    for (int i = 0; i < n; ++i)
        out += line;
    return out;
}

} // namespace KzlppTest

#endif
