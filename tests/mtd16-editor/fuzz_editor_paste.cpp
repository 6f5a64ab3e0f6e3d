// Pastes fuzzed "text/xml" and plain text at fuzzed places of a small tree,
// mixed with inserts, removals, cuts and single undo and redo steps; then
// undoes every step and redoes it again. The tree must come back to its
// first and its last state, every parent link intact.
//
// Input: a run of operations, each an opcode byte, a path length byte and
// that many row bytes, a column byte, a 16-bit little-endian data length
// and the data.
#include "editor-test.h"
#include "fuzz_app.h"

#include "mtd16-editor-model.h"

#include <QGuiApplication>
#include <QMimeData>
#include <QUndoStack>

#include <cstdint>
#include <cstdlib>

using namespace MTD16;

namespace {

struct Input
{
    const uint8_t *data;
    size_t size;
    size_t pos = 0;
    bool atEnd() const { return pos >= size; }
    uint8_t byte() { return pos < size ? data[pos++] : 0; }
    QByteArray bytes(size_t n)
    {
        n = qMin(n, size - pos);
        QByteArray out(reinterpret_cast<const char *>(data + pos), int(n));
        pos += n;
        return out;
    }
};

void require(bool ok)
{
    if (!ok)
        std::abort();
}

// Asks for every role of every cell, as a view would.
void showAll(const EditorModel &model, const QModelIndex &parent, int depth)
{
    if (depth > 8)
        return;
    const int rows = model.rowCount(parent);
    for (int row = 0; row < rows; ++row) {
        for (int column = 0; column < 3; ++column) {
            const QModelIndex index = model.index(row, column, parent);
            require(index.isValid() && model.parent(index) == parent);
            for (int role : { Qt::DisplayRole, Qt::EditRole, Qt::DecorationRole, Qt::ToolTipRole, Qt::FontRole,
                              Qt::BackgroundRole, Qt::ForegroundRole })
                model.data(index, role);
            model.flags(index);
        }
        showAll(model, model.index(row, 0, parent), depth + 1);
    }
}

QModelIndex target(const EditorModel &model, Input &in)
{
    QModelIndex index;
    const int depth = in.byte() % 4;
    for (int i = 0; i < depth; ++i) {
        const int rows = model.rowCount(index);
        const uint8_t b = in.byte();
        if (rows > 0)
            index = model.index(b % rows, 0, index);
    }
    const int column = in.byte() % 3;
    return index.isValid() ? index.sibling(index.row(), column) : index;
}

} // namespace

VZ_FUZZ_OFFSCREEN_APP(QGuiApplication)

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    Input in{ data, size };
    QUndoStack stack;
    EditorModel model;
    model.setUndoStack(&stack);
    model.setTags(EditorTest::parseTree(EditorTest::sampleXml()));
    const QString first = EditorTest::describe(model.root());

    for (int ops = 0; !in.atEnd() && ops < 64; ++ops) {
        const uint8_t op = in.byte();
        const QModelIndex index = target(model, in);
        const size_t length = size_t(in.byte()) | size_t(in.byte()) << 8;
        const QByteArray payload = in.bytes(length);
        switch (op % 8) {
        case 0:
        case 1:
        case 2: {
            QMimeData mime;
            if (op % 8 != 1)
                mime.setData(QStringLiteral("text/xml"), payload);
            if (op % 8 != 0)
                mime.setText(QString::fromUtf8(payload));
            model.paste(index, &mime);
            break;
        }
        case 3:
            model.insertRow(index.row() + 1, index.parent());
            break;
        case 4:
            if (index.isValid())
                model.removeRow(index.row(), index.parent());
            break;
        case 5: {
            QScopedPointer<QMimeData> mime(payload.size() & 1 ? model.cut(index) : model.copy(index));
            if (mime)
                model.paste(model.index(0, 0), mime.data());
            break;
        }
        case 6:
            stack.undo();
            break;
        default:
            stack.redo();
            break;
        }
        require(!EditorTest::describe(model.root()).contains(QLatin1String("BROKEN")));
    }
    showAll(model, QModelIndex(), 0);

    while (stack.canRedo())
        stack.redo();
    const QString last = EditorTest::describe(model.root());
    while (stack.canUndo())
        stack.undo();
    require(EditorTest::describe(model.root()) == first);
    while (stack.canRedo())
        stack.redo();
    require(EditorTest::describe(model.root()) == last);
    return 0;
}
