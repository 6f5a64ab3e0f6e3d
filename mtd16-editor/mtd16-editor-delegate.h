#ifndef MTD16_EDITOR_DELEGATE_H
#define MTD16_EDITOR_DELEGATE_H

#include <QItemDelegate>

namespace MTD16 {

// Edits the cells of the definition tree in place: the tag chooser for tag
// codes, line edits with validators for names and numbers, a plain line edit
// for comments. The validators' messages go to the window's popupMessage
// slot when the window has one.
class EditorDelegate : public QItemDelegate
{
    Q_OBJECT

public:
    explicit EditorDelegate(QObject *parent = nullptr);

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &option,
                          const QModelIndex &index) const override;
    void setEditorData(QWidget *editor, const QModelIndex &index) const override;
    void setModelData(QWidget *editor, QAbstractItemModel *model, const QModelIndex &index) const override;
};

} // namespace MTD16

#endif // MTD16_EDITOR_DELEGATE_H
