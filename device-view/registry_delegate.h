#ifndef DEVICE_VIEW_REGISTRY_DELEGATE_H
#define DEVICE_VIEW_REGISTRY_DELEGATE_H

#include <QItemDelegate>

class RegistryModel;

// The editors of the registry view: a chooser of the key's named values for
// Enum entries, the password dialog for Password entries, and the standard
// editors for the rest (with a UInt editor that covers all 32 bits and a
// date-time editor that keeps the stored fields as they are).
class RegistryDelegate : public QItemDelegate
{
    Q_OBJECT

public:
    // Dynamic property on the editors made here: the type byte they edit.
    static const char *const DataTypeProperty;

    explicit RegistryDelegate(QObject *parent = nullptr);

    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &option,
                          const QModelIndex &index) const override;
    void setEditorData(QWidget *editor, const QModelIndex &index) const override;
    void setModelData(QWidget *editor, QAbstractItemModel *model, const QModelIndex &index) const override;
    // A dialog editor keeps its size and opens below its cell on the screen.
    void updateEditorGeometry(QWidget *editor, const QStyleOptionViewItem &option,
                              const QModelIndex &index) const override;

    QWidget *createEnumEditor(QWidget *parent, const RegistryModel *model, unsigned int key) const;
    QWidget *createPasswordEditor(QWidget *parent, const RegistryModel *model, unsigned int key) const;
};

#endif
