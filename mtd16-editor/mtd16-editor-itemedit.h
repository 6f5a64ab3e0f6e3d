#ifndef MTD16_EDITOR_ITEMEDIT_H
#define MTD16_EDITOR_ITEMEDIT_H

#include "mtd16-item.h"

#include <QDialog>

class QPushButton;
class Ui_MTD16EditorItemEditDialog;

namespace MTD16 {

class IdentifierValidator;
class NumberValidator;

// Edits every value of one Tag, Enum or Bit entry at once: name, number,
// display mode with digits, and the secure flag. The dialog never changes
// the tree: OK and Apply send the new values through `apply`.
class EditorItemEditDialog : public QDialog
{
    Q_OBJECT

public:
    explicit EditorItemEditDialog(QWidget *parent = nullptr);
    ~EditorItemEditDialog() override;

    void setData(const MTD16::Item *item);

    void accept() override;

signals:
    void apply(const MTD16::Item *item, MTD16::ItemData data);

private slots:
    void onApply();
    void onDisplayModeChanged(int index);
    void popupMessage(QString str);

private:
    enum Result { Failed, Sent, Unchanged };

    Result applyData();
    bool collectValue(ItemData *data);
    void invalidInput(QWidget *field);

    Ui_MTD16EditorItemEditDialog *ui;
    const Item *item = nullptr;
    NumberValidator *numberValidator = nullptr;
    IdentifierValidator *nameValidator = nullptr;
    // The value and digits as setData showed them: left so, they keep the
    // entry's own, also in forms that do not read back.
    QString shownValue;
    int shownDigits = 0;
};

} // namespace MTD16

Q_DECLARE_METATYPE(MTD16::ItemData)
Q_DECLARE_METATYPE(const MTD16::Item *)

#endif // MTD16_EDITOR_ITEMEDIT_H
