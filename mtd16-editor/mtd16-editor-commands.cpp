/*
 * Undo commands that edit the definition tree through EditorModel. The field commands write the
 * item's fields themselves and then call cmdItemChanged. The structural commands move whole items
 * in and out through cmdInsertRow, cmdTakeRow and cmdReplaceTags, keep the item that is out of the
 * tree in `held`, and delete it in their destructors. Each undo ends with cmdUndone(index), and no
 * redo calls it. Old values are read in the constructors, so a command must be built before its
 * item changes.
 */
#include "mtd16-editor-commands.h"
#include "mtd16-editor-model.h"

namespace MTD16 {

namespace {

// The English word of an entry type for the command texts; empty for lists.
const char *entryWord(const Item *item)
{
    // A null item is switched on as ItemType(-1), so a null item and every type other than Enum,
    // Bit and Tag give nullptr.
    switch (item ? item->type : ItemType(-1)) {
    case Enum:
        return "enum";
    case Bit:
        return "bit";
    case Tag:
        return "tag";
    default:
        return nullptr;
    }
}

// "Set", "Change" or "Remove" for a text field going from `before` to `after`.
QString fieldVerb(const QString &before, const QString &after)
{
    // The check on `after` comes first, so clearing a field that was already empty still reads
    // Remove.
    if (after.isEmpty())
        return QStringLiteral("Remove");
    return before.isEmpty() ? QStringLiteral("Set") : QStringLiteral("Change");
}

} // namespace

// ---------------------------------------------------------------- Command

Command::Command(Item *item, EditorModel *model, const QModelIndex &index, QUndoCommand *parent)
    : QUndoCommand(parent)
    , item(item)
    , model(model)
    , index(index)
{
}

Command::~Command() = default;

// ------------------------------------------------------------- CommandNew

CommandNew::CommandNew(Item *newItem, int row, Item *parentItem, EditorModel *model, const QModelIndex &index,
                       QUndoCommand *parent)
    : Command(parentItem, model, index, parent)
    , held(newItem)
    , row(row)
{
    const char *word = entryWord(newItem);
    // An item with no entry word, such as a list, gets the generic "Insert item".
    setText(word ? QStringLiteral("Insert %1").arg(QLatin1String(word)) : QStringLiteral("Insert item"));
}

CommandNew::~CommandNew()
{
    // held is non-null only while the new item is out of the tree, so an item the tree holds is
    // never deleted here.
    delete held;
}

void CommandNew::redo()
{
    // A null held means the item is already in the tree, and this guard keeps a second redo from
    // inserting it twice.
    if (!held)
        return;
    model->cmdInsertRow(item, held, row);
    held = nullptr;
}

void CommandNew::undo()
{
    if (held)
        return;
    // The taken item comes back to this command, which owns it again until the next redo.
    held = model->cmdTakeRow(item, row);
    model->cmdUndone(index);
}

// ---------------------------------------------------------- CommandDelete

CommandDelete::CommandDelete(int row, Item *parentItem, EditorModel *model, const QModelIndex &index,
                             QUndoCommand *parent)
    : Command(parentItem, model, index, parent)
    , row(row)
{
}

CommandDelete::~CommandDelete()
{
    delete held;
}

void CommandDelete::setMode(Mode mode)
{
    // This reads the child now at row, so it names the right entry only while that child is still
    // there, before the first redo takes it out. A non-entry child gives an empty text.
    const char *word = entryWord(item->child(row));
    if (!word) {
        setText(QString());
        return;
    }
    setText(QStringLiteral("%1 %2").arg(mode == Cut ? QLatin1String("Cut") : QLatin1String("Remove"),
                                        QLatin1String(word)));
}

void CommandDelete::redo()
{
    if (held)
        return;
    // The taken subtree is kept whole so that undo can put it back at the same row.
    held = model->cmdTakeRow(item, row);
}

void CommandDelete::undo()
{
    if (!held)
        return;
    model->cmdInsertRow(item, held, row);
    held = nullptr;
    model->cmdUndone(index);
}

// ------------------------------------------------------ CommandReplaceAll

CommandReplaceAll::CommandReplaceAll(Item *root, EditorModel *model, const QModelIndex &index,
                                     QUndoCommand *parent)
    : Command(nullptr, model, index, parent)
    , held(root)
{
    if (held) {
        setText(QStringLiteral("Replace data"));
    } else {
        held = new Item;
        held->type = Root;
        setText(QStringLiteral("New"));
    }
}

CommandReplaceAll::~CommandReplaceAll()
{
    delete held;
}

void CommandReplaceAll::redo()
{
    // cmdReplaceTags installs held and returns the tree it displaced, so held always names the
    // tree that is not shown.
    held = model->cmdReplaceTags(held);
}

void CommandReplaceAll::undo()
{
    // The same swap reverses itself; only the cmdUndone call makes undo differ from redo.
    held = model->cmdReplaceTags(held);
    model->cmdUndone(index);
}

// ------------------------------------------------------ CommandChangeName

CommandChangeName::CommandChangeName(const QString &newName, Item *item, EditorModel *model,
                                     const QModelIndex &index, QUndoCommand *parent)
    : Command(item, model, index, parent)
    , oldName(item->name)
    , newName(newName)
{
    // For example, an empty old name and "foo" give "Set name", while "foo" to an empty name gives
    // "Remove name".
    setText(fieldVerb(oldName, newName) + QLatin1String(" name"));
}

void CommandChangeName::redo()
{
    item->name = newName;
    model->cmdItemChanged(item);
}

void CommandChangeName::undo()
{
    item->name = oldName;
    model->cmdItemChanged(item);
    model->cmdUndone(index);
}

// --------------------------------------------------- CommandChangeComment

CommandChangeComment::CommandChangeComment(const QString &newComment, Item *item, EditorModel *model,
                                           const QModelIndex &index, QUndoCommand *parent)
    : Command(item, model, index, parent)
    , oldComment(item->comment)
    , newComment(newComment)
{
    setText(fieldVerb(oldComment, newComment) + QLatin1String(" comment"));
}

void CommandChangeComment::redo()
{
    item->comment = newComment;
    model->cmdItemChanged(item);
}

void CommandChangeComment::undo()
{
    item->comment = oldComment;
    model->cmdItemChanged(item);
    model->cmdUndone(index);
}

// -------------------------------------------------------- CommandChangeID

CommandChangeID::CommandChangeID(quint32 newId, bool newHasId, Item *item, EditorModel *model,
                                 const QModelIndex &index, QUndoCommand *parent)
    : Command(item, model, index, parent)
    , oldId(item->id)
    , oldHasId(item->hasId)
    , newId(newId)
    , newHasId(newHasId)
{
    // The new state is checked first: newHasId false gives Remove even for an entry that had no
    // code, and otherwise the old hasId chooses between Change and Set.
    const char *verb = !newHasId ? "Remove" : oldHasId ? "Change" : "Set";
    const char *what;
    switch (item->type) {
    case Enum:
        what = "enum code";
        break;
    case Bit:
        what = "bit number";
        break;
    case Tag:
        what = "tag code";
        break;
    default:
        what = "code";
        break;
    }
    setText(QStringLiteral("%1 %2").arg(QLatin1String(verb), QLatin1String(what)));
}

void CommandChangeID::redo()
{
    item->id = newId;
    item->hasId = newHasId;
    model->cmdItemChanged(item);
}

void CommandChangeID::undo()
{
    item->id = oldId;
    item->hasId = oldHasId;
    model->cmdItemChanged(item);
    model->cmdUndone(index);
}

// ---------------------------------------------------------- CommandChange

CommandChange::CommandChange(const ItemData &newData, Item *item, EditorModel *model, const QModelIndex &index,
                             QUndoCommand *parent)
    : Command(item, model, index, parent)
    , oldData(*item)
    , newData(newData)
{
    setText(QStringLiteral("Change item"));
}

void CommandChange::redo()
{
    // Assigning through the ItemData reference copies only the ItemData part, and whatever Item
    // adds to ItemData is left as it is.
    static_cast<ItemData &>(*item) = newData;
    model->cmdItemChanged(item);
}

void CommandChange::undo()
{
    static_cast<ItemData &>(*item) = oldData;
    model->cmdItemChanged(item);
    model->cmdUndone(index);
}

} // namespace MTD16
