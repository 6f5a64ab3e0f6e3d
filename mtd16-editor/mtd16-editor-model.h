#ifndef MTD16_EDITOR_MODEL_H
#define MTD16_EDITOR_MODEL_H

#include "mtd16-item.h"

#include <QAbstractItemModel>
#include <QFont>
#include <QHash>

class QMimeData;
class QUndoCommand;
class QUndoStack;

namespace MTD16 {

class CommandDelete;

// The item model of the definition editor: one definition tree in the
// columns Name, Tag and Comment, with faults marked in colour. Every change
// becomes an undo command on the stack given by setUndoStack; the commands
// call back into the cmd* primitives, which change the tree and tell the
// views. The root is never shown: the invalid index stands for it.
class EditorModel : public QAbstractItemModel
{
    Q_OBJECT

public:
    enum Column { NameColumn = 0, TagColumn = 1, CommentColumn = 2, ColumnCount = 3 };

    explicit EditorModel(QObject *parent = nullptr);
    ~EditorModel() override;

    QModelIndex index(int row, int column, const QModelIndex &parent = QModelIndex()) const override;
    QModelIndex parent(const QModelIndex &index) const override;
    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role = Qt::EditRole) override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    QStringList mimeTypes() const override;
    QMimeData *mimeData(const QModelIndexList &indexes) const override;
    bool dropMimeData(const QMimeData *data, Qt::DropAction action, int row, int column,
                      const QModelIndex &parent) override;
    Qt::DropActions supportedDropActions() const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;

    // A new blank entry at `row` under `parent`; true when one was inserted.
    virtual bool insertRow(int row, const QModelIndex &parent);
    // Removes the child at `row` as one undo step; false when there is none.
    virtual bool removeRow(int row, const QModelIndex &parent);

    void setUndoStack(QUndoStack *stack) { m_undoStack = stack; }
    QUndoStack *undoStack() const { return m_undoStack; }

    Item *root() const { return m_root; }
    QFont fixedFont() const { return m_fixedFont; }
    QFont commentFont() const { return m_commentFont; }
    void setFixedFont(const QFont &font);
    void setCommentFont(const QFont &font);

    // Installs a tree without undo (after a load): clears the undo stack and
    // deletes the previous tree. The model owns `root`.
    void setTags(Item *root);
    void clear() { setTags(nullptr); }
    // Replaces the whole tree as one undo step; null means a new empty tree.
    void undoableSetTags(Item *root, const QModelIndex &index);
    // Empties a tree that has entries, as one undo step.
    void undoableClear(const QModelIndex &index);

    Item *index2item(const QModelIndex &index) const;
    QModelIndex item2index(Item *item) const;
    int findRow(const Item *item) const;
    Item::CollisionFlags findCollision(const Item *item) const;

    // Inserts `item` (a new blank entry when null) where the item's type
    // belongs, starting from `row` under `parent`; the model or the command
    // takes the item. Returns its index, or an invalid index when nothing was
    // inserted: then the caller keeps the item.
    QModelIndex insertRow(int row, const QModelIndex &parent, Item *item);
    // The Enums or Bits list of the tag that holds `index`, made when missing.
    QModelIndex insertList(const QModelIndex &index, ItemType listType);
    CommandDelete *prepareRemoveRow(int row, const QModelIndex &parent);

    using QAbstractItemModel::setItemData;
    // Replaces every field of the entry at `index` as one undo step.
    bool setItemData(const QModelIndex &index, const ItemData &data);

    // Clipboard forms of the entry at `index` (plain text and "text/xml");
    // the caller owns the result.
    QMimeData *copy(const QModelIndex &index) const;
    QMimeData *cut(const QModelIndex &index);
    // Inserts the clipboard's definitions, or sets the cell from its text.
    QModelIndex paste(const QModelIndex &index, const QMimeData *mime);

    // Primitives for the undo commands only.
    void cmdInsertRow(Item *parent, Item *item, int row);
    Item *cmdTakeRow(Item *parent, int row);
    void cmdItemChanged(Item *item);
    Item *cmdReplaceTags(Item *root);
    void cmdUndone(const QModelIndex &index);

    // Tells the views that every child row of `item` changed.
    void allChildrenChanged(Item *item);

signals:
    void undone(const QModelIndex &index);
    // A paste or drop was not taken; the text says why.
    void refused(const QString &reason);

private:
    QVariant displayData(const Item *item, int column) const;
    QVariant editData(const Item *item, int column) const;
    QVariant decorationData(const Item *item, int column) const;
    QVariant toolTipData(const Item *item, int column) const;
    QVariant fontData(const Item *item, int column) const;
    QVariant highlightData(const Item *item, int column, int role) const;
    bool isFaulty(const Item *item, int column) const;

    bool setCode(const QModelIndex &index, Item *item, const QString &text);
    bool takesText(const QString &text);
    QModelIndex insertListItem(Item *list, int position, Item *parentItem);
    QModelIndex mergeList(Item *list, Item *into, int position);
    QModelIndex pushInsert(Item *item, int position, Item *parentItem);
    void push(QUndoCommand *command);
    void dropCaches() const;

    Item *m_root = nullptr;
    QUndoStack *m_undoStack = nullptr;
    mutable QHash<const Item *, Item::CollisionFlags> m_collisionCache;
    mutable QHash<const Item *, int> m_rowCache;
    QFont m_fixedFont;
    QFont m_commentFont;
};

// Whether the item is a Tag, Enum or Bit (an entry, as against a list).
bool isEntry(const Item *item);
// Whether the item is an Enums or Bits list.
bool isList(const Item *item);

} // namespace MTD16

#endif // MTD16_EDITOR_MODEL_H
