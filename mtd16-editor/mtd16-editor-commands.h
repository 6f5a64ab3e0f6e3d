#ifndef MTD16_EDITOR_COMMANDS_H
#define MTD16_EDITOR_COMMANDS_H

#include "mtd16-item.h"

#include <QPersistentModelIndex>
#include <QUndoCommand>

namespace MTD16 {

class EditorModel;

// Base of the editor's undo commands. A command changes the fields of one
// item itself and the tree's structure only through the model's primitives;
// every undo ends by handing `index` to EditorModel::cmdUndone. Commands
// never merge: every edit is an undo step of its own.
class Command : public QUndoCommand
{
public:
    Command(Item *item, EditorModel *model, const QModelIndex &index, QUndoCommand *parent = nullptr);
    ~Command() override;

protected:
    // The changed item; the parent item for inserts and deletes.
    Item *item;
    EditorModel *model;
    QPersistentModelIndex index;
};

// Inserts an item; owns it while it is out of the tree.
class CommandNew : public Command
{
public:
    CommandNew(Item *newItem, int row, Item *parentItem, EditorModel *model, const QModelIndex &index,
               QUndoCommand *parent = nullptr);
    ~CommandNew() override;

    void undo() override;
    void redo() override;

private:
    Item *held;
    int row;
};

// Removes the child at a row; owns it while it is out of the tree.
class CommandDelete : public Command
{
public:
    enum Mode { Cut = 0, Remove = 1 };

    CommandDelete(int row, Item *parentItem, EditorModel *model, const QModelIndex &index,
                  QUndoCommand *parent = nullptr);
    ~CommandDelete() override;

    // Chooses the text; the mode itself is not kept.
    void setMode(Mode mode);

    void undo() override;
    void redo() override;

private:
    Item *held = nullptr;
    int row;
};

// Swaps the whole tree; always owns the tree that is not installed.
class CommandReplaceAll : public Command
{
public:
    // A null root stands for a new empty tree.
    CommandReplaceAll(Item *root, EditorModel *model, const QModelIndex &index, QUndoCommand *parent = nullptr);
    ~CommandReplaceAll() override;

    void undo() override;
    void redo() override;

private:
    Item *held;
};

class CommandChangeName : public Command
{
public:
    CommandChangeName(const QString &newName, Item *item, EditorModel *model, const QModelIndex &index,
                      QUndoCommand *parent = nullptr);

    void undo() override;
    void redo() override;

private:
    QString oldName;
    QString newName;
};

class CommandChangeComment : public Command
{
public:
    CommandChangeComment(const QString &newComment, Item *item, EditorModel *model, const QModelIndex &index,
                         QUndoCommand *parent = nullptr);

    void undo() override;
    void redo() override;

private:
    QString oldComment;
    QString newComment;
};

// Sets or removes a code. The old id is kept in full 64 bits; the new one
// is stored zero-extended.
class CommandChangeID : public Command
{
public:
    CommandChangeID(quint32 newId, bool newHasId, Item *item, EditorModel *model, const QModelIndex &index,
                    QUndoCommand *parent = nullptr);

    void undo() override;
    void redo() override;

private:
    quint64 oldId;
    bool oldHasId;
    quint32 newId;
    bool newHasId;
};

// Replaces every field of an item (the item edit dialog's changes).
class CommandChange : public Command
{
public:
    CommandChange(const ItemData &newData, Item *item, EditorModel *model, const QModelIndex &index,
                  QUndoCommand *parent = nullptr);

    void undo() override;
    void redo() override;

private:
    ItemData oldData;
    ItemData newData;
};

} // namespace MTD16

#endif // MTD16_EDITOR_COMMANDS_H
