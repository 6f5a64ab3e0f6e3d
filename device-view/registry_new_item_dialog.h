#ifndef DEVICE_VIEW_REGISTRY_NEW_ITEM_DIALOG_H
#define DEVICE_VIEW_REGISTRY_NEW_ITEM_DIALOG_H

#include <QDialog>
#include <memory>

class TagMap;

namespace Ui {
class RegistryNewItemDialog;
}

// "Add item": the user picks a key of the tag map or types one as "0x" and
// eight hex digits. Which types can be created is the model's business.
class RegistryNewItemDialog : public QDialog
{
    Q_OBJECT

public:
    explicit RegistryNewItemDialog(QWidget *parent = nullptr);
    ~RegistryNewItemDialog() override;

    // One entry per key of the map, sections before the values of the same
    // number.
    void initTags(const TagMap *map);
    // The chosen key, or 0 when the input names none.
    unsigned int selectedTag() const;

public slots:
    void updateAcceptable();

private:
    std::unique_ptr<Ui::RegistryNewItemDialog> ui;
};

#endif
