// Ownership of the items that undo commands hold: long runs of replace, undo
// and redo, dropped redo branches and cleared stacks must neither leak nor
// delete an item twice.
//
// This program runs its checks from main() and not through QtTest's slot
// dispatcher: allocations made below Qt's frames match the leak checker's
// suppressions for Qt itself, which would hide the very leaks looked for here.
#include "editor-test.h"

#include "mtd16-editor-model.h"

#include <QGuiApplication>
#include <QMimeData>
#include <QUndoStack>

#include <cstdio>

using namespace MTD16;
using EditorTest::Fixture;

namespace {

int failures = 0;

void check(bool ok, const char *what)
{
    if (!ok) {
        std::fprintf(stderr, "FAIL: %s\n", what);
        ++failures;
    }
}

QString state(const EditorModel &model)
{
    return EditorTest::describe(model.root());
}

void replaceUndoRedoFiftyTimes()
{
    Fixture f;
    const QString first = state(f.model);
    const QByteArray other("<mtd16><tag name=\"Other\" id=\"0x1001\"><enums><enum name=\"a\" id=\"1\"/></enums></tag>"
                           "</mtd16>");
    for (int i = 0; i < 50; ++i) {
        f.model.undoableSetTags(EditorTest::parseTree(other), QModelIndex());
        const QString replaced = state(f.model);
        f.stack.undo();
        check(state(f.model) == first, "undo of a replace restores the tree");
        f.stack.redo();
        check(state(f.model) == replaced, "redo of a replace installs the new tree");
        f.stack.undo();
        // A new push drops the redo branch with the tree it holds.
        f.model.undoableClear(QModelIndex());
        check(f.model.rowCount() == 0, "clear empties the tree");
        f.stack.undo();
        check(state(f.model) == first, "undo of a clear restores the tree");
    }
    check(f.stack.count() == 1, "the dropped branches are gone from the stack");
}

void droppedBranchesOfEveryKind()
{
    Fixture f;
    const QString first = state(f.model);
    const QModelIndex mode = f.model.index(2, 0);
    f.model.insertRow(0, QModelIndex());
    f.model.removeRow(0, f.model.index(0, 0, f.model.index(3, 0)));
    QScopedPointer<QMimeData> mime(f.model.cut(f.model.index(5, 0)));
    f.model.paste(f.model.index(1, 0), mime.data());
    QMimeData bits;
    bits.setData(QStringLiteral("text/xml"), "<bits><bit name=\"x\" id=\"3\"/><bit name=\"y\" id=\"4\"/></bits>");
    f.model.paste(mode, &bits);
    f.model.undoableClear(QModelIndex());
    const int steps = f.stack.count();
    check(steps == 6, "six steps pushed");
    // Walk back part of the way and push: every undone command is dropped.
    for (int i = 0; i < steps; ++i) {
        f.stack.setIndex(steps - i);
        f.stack.setIndex(steps - i - 1);
    }
    check(state(f.model) == first, "all undone");
    f.model.insertRow(0, QModelIndex());
    check(f.stack.count() == 1, "the redo branch is dropped");
}

void setTagsClearsTheStack()
{
    Fixture f;
    f.model.undoableClear(QModelIndex());
    f.model.insertRow(0, QModelIndex());
    f.stack.undo();
    f.model.setTags(EditorTest::parseTree(EditorTest::sampleXml()));
    check(f.stack.count() == 0, "setTags empties the stack");
    f.model.undoableSetTags(nullptr, QModelIndex());
    f.model.clear();
    check(f.stack.count() == 0 && !f.model.root(), "clear leaves no tree and no stack");
}

void clearOnEmptyAndFullTrees()
{
    Fixture f;
    const QString first = state(f.model);
    f.model.undoableClear(QModelIndex());
    check(f.stack.count() == 1 && f.stack.text(0) == QLatin1String("New"), "clear of a full tree is one step New");
    f.model.undoableClear(QModelIndex());
    check(f.stack.count() == 1, "clear of an empty tree pushes nothing");
    f.stack.undo();
    check(state(f.model) == first, "undo brings the tree back");
    f.stack.redo();
    f.stack.undo();
    f.stack.redo();
    check(f.model.rowCount() == 0, "redo empties it again");
}

// Commands left on a stack when the model goes first, as when a window closes.
void modelDeletedBeforeStack()
{
    QUndoStack stack;
    {
        EditorModel model;
        model.setUndoStack(&stack);
        model.setTags(EditorTest::parseTree(EditorTest::sampleXml()));
        model.undoableClear(QModelIndex());
        model.insertRow(0, QModelIndex());
        stack.undo();
    }
    check(stack.count() == 2, "commands outlive the model");
}

} // namespace

int main(int argc, char **argv)
{
    QGuiApplication app(argc, argv);
    replaceUndoRedoFiftyTimes();
    droppedBranchesOfEveryKind();
    setTagsClearsTheStack();
    clearOnEmptyAndFullTrees();
    modelDeletedBeforeStack();
    std::printf("%s: %d failure(s)\n", argc > 0 ? argv[0] : "tst_editor_undo_lifetime", failures);
    return failures ? 1 : 0;
}
