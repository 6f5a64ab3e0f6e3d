// Helpers shared by the definition editor's tests and fuzz target.
#ifndef TESTS_MTD16_EDITOR_EDITOR_TEST_H
#define TESTS_MTD16_EDITOR_EDITOR_TEST_H

#include "mtd16-editor-model.h"
#include "mtd16-parser.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QUndoStack>

namespace EditorTest {

// A tree read from "mtdef" text (any element on top); null when it does not read.
inline MTD16::Item *parseTree(const QByteArray &xml)
{
    MTD16::Parser parser;
    parser.parse(xml);
    return parser.root.release();
}

// Every field of every item, one line each, indented by depth; a parent
// link that does not point back to the holder is written as "BROKEN".
inline void describe(const MTD16::Item *item, int depth, QString &out)
{
    out += QString(depth * 2, QLatin1Char(' '));
    out += QStringLiteral("%1 id=%2%3 name=[%4] comment=[%5] display=%6/%7%8\n")
               .arg(int(item->type))
               .arg(item->id, 0, 16)
               .arg(item->hasId ? QString() : QStringLiteral("(none)"))
               .arg(item->name, item->comment)
               .arg(item->ItemData::displayMode.mode)
               .arg(item->ItemData::displayMode.digits)
               .arg(item->secure ? QStringLiteral(" secure") : QString());
    for (const MTD16::Item *child : item->children) {
        if (child->parent != item)
            out += QStringLiteral("BROKEN\n");
        describe(child, depth + 1, out);
    }
}

inline QString describe(const MTD16::Item *root)
{
    QString out;
    if (root)
        describe(root, 0, out);
    else
        out = QStringLiteral("(no tree)\n");
    return out;
}

// The definitions the editor tests start from: every kind of entry, a
// comment line, a blank line, display modes and a 64-bit all-ones value.
inline QByteArray sampleXml()
{
    return QByteArrayLiteral(
        "<?xml version=\"1.0\"?>\n"
        "<mtd16>\n"
        "  <!-- Status messages -->\n"
        "  <tag name=\"GetStatus\" id=\"0xD001\" comment=\"Asks for the state\"/>\n"
        "  <tag name=\"Mode\" id=\"0x1002\" comment=\"Operating mode\">\n"
        "    <enums comment=\"modes\">\n"
        "      <enum name=\"Off\" id=\"0\"/>\n"
        "      <enum name=\"On\" id=\"1\" comment=\"running\"/>\n"
        "      <!-- more to come -->\n"
        "      <enum name=\"Invalid\" id=\"-1\"/>\n"
        "    </enums>\n"
        "  </tag>\n"
        "\n"
        "  <tag name=\"Flags\" id=\"0x7003\" secure=\"true\">\n"
        "    <bits display=\"4x\">\n"
        "      <bit name=\"Ready\" id=\"0\"/>\n"
        "      <bit name=\"Busy\" id=\"9\"/>\n"
        "      <bit name=\"Spare\"/>\n"
        "    </bits>\n"
        "    <enums>\n"
        "      <enum name=\"None\" id=\"0\"/>\n"
        "    </enums>\n"
        "  </tag>\n"
        "  <tag name=\"Octal\" id=\"0x1004\">\n"
        "    <enums display=\"o\">\n"
        "      <enum name=\"Eight\" id=\"0o10\"/>\n"
        "    </enums>\n"
        "  </tag>\n"
        "</mtd16>\n");
}

// The index at a path of rows like "2/0/1" ("" is the top level).
inline QModelIndex at(const QAbstractItemModel &model, const QString &path, int column = 0)
{
    QModelIndex index;
    const QStringList rows = path.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    for (int i = 0; i < rows.size(); ++i)
        index = model.index(rows.at(i).toInt(), i + 1 == rows.size() ? column : 0, index);
    return index;
}

// The path of an index in the same form; "-" for the invalid index.
inline QString pathOf(const QModelIndex &index)
{
    QStringList rows;
    for (QModelIndex i = index; i.isValid(); i = i.parent())
        rows.prepend(QString::number(i.row()));
    return index.isValid() ? rows.join(QLatin1Char('/')) : QStringLiteral("-");
}

inline QStringList undoTexts(const QUndoStack &stack, int from = 0)
{
    QStringList texts;
    for (int i = from; i < stack.count(); ++i)
        texts << stack.text(i);
    return texts;
}

// A model over a tree read from text, with its undo stack.
struct Fixture
{
    QUndoStack stack;
    MTD16::EditorModel model;

    explicit Fixture(const QByteArray &xml = sampleXml())
    {
        model.setUndoStack(&stack);
        model.setTags(parseTree(xml));
    }
    QModelIndex operator()(const QString &path, int column = 0) const { return at(model, path, column); }
    MTD16::Item *item(const QString &path) const { return model.index2item(at(model, path)); }
};

} // namespace EditorTest

#endif // TESTS_MTD16_EDITOR_EDITOR_TEST_H
