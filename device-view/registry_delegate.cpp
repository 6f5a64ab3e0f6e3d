/*
 * Supplies the registry view's editors. createEditor reads the entry's type from the key's top
 * byte: Enum keys with a tag-map entry get an editable combo box and Password keys a
 * PasswordDialog, both tagged with DataTypeProperty; other values get a full-range UInt spin box
 * or the standard editor. setEditorData and setModelData read that property back to choose how to
 * load and store, and updateEditorGeometry places a window editor, such as the dialog, under its
 * cell.
 */
#include "registry_delegate.h"
#include "password_dialog.h"
#include "registry_model.h"
#include "tagmap.h"

#include "numbers.h"

#include <QComboBox>
#include <QDateTimeEdit>
#include <QDoubleSpinBox>
#include <QLineEdit>
#include <QScreen>

const char *const RegistryDelegate::DataTypeProperty = "RegistryDataType";

namespace {

int digitValue(QChar c, int base)
{
    // Values not below base become -1, which ends the number in enumNumber.
    const int d = Numbers::cton(c.unicode());
    return d < base ? d : -1;
}

// Reads the number at the start of an enum chooser's text: "0x" and hex
// digits, else an optionally negative decimal number, up to the first
// character that does not belong to it. No number at all reads as 0; a
// number beyond 32 bits gives false.
bool enumNumber(const QString &text, quint32 *value)
{
    const QString t = text.trimmed();
    const bool hex = t.startsWith(QLatin1String("0x"));
    const bool negative = !hex && t.startsWith(QLatin1Char('-'));
    const int base = hex ? 16 : 10;
    quint64 v = 0;
    // Digits gather in 64 bits so an overflow is caught before truncation; a negative result is
    // stored in two's complement, "-5" giving 0xFFFFFFFB, and "0x1F" reads as 31.
    for (int i = hex ? 2 : negative ? 1 : 0; i < t.size(); ++i) {
        const int digit = digitValue(t.at(i), base);
        if (digit < 0)
            break;
        v = v * quint64(base) + quint64(digit);
        // A negative number may reach 0x80000000 so that -2147483648 fits; "4294967296" exceeds
        // 0xFFFFFFFF and gives false.
        if (v > (negative ? 0x80000000u : 0xFFFFFFFFu))
            return false;
    }
    *value = negative ? quint32(0u - quint32(v)) : quint32(v);
    return true;
}

bool isEmptyText(QWidget *editor)
{
    // Only a line edit can count as empty; every other editor reads as not empty.
    const QLineEdit *line = qobject_cast<const QLineEdit *>(editor);
    return line && line->text().isEmpty();
}

} // namespace

RegistryDelegate::RegistryDelegate(QObject *parent)
    : QItemDelegate(parent)
{
}

QWidget *RegistryDelegate::createEditor(QWidget *parent, const QStyleOptionViewItem &option,
                                        const QModelIndex &index) const
{
    if (!index.isValid())
        return nullptr;
    const RegistryModel *model = qobject_cast<const RegistryModel *>(index.model());
    // Other models get the standard editors.
    if (!model)
        return QItemDelegate::createEditor(parent, option, index);
    // The root row carries a null pointer and gets no editor.
    if (!index.internalPointer())
        return nullptr;
    const unsigned int key = index.data(RegistryModel::KeyRole).toUInt();
    const unsigned type = key >> 24;
    const QVariant value = index.data(Qt::EditRole);
    QWidget *editor = nullptr;
    if (key && type == RegistryModel::Enum)
        editor = createEnumEditor(parent, model, key);
    else if (key && type == RegistryModel::Password)
        editor = createPasswordEditor(parent, model, key);
    if (editor) {
        editor->setProperty(DataTypeProperty, type);
        return editor;
    }

    // A long Binary or BitArray value has no edit text: an empty editor
    // would erase it.
    if (!value.isValid() && (type == RegistryModel::Binary || type == RegistryModel::BitArray))
        return nullptr;
    // A double holds every 32-bit value exactly, so with no decimals the spin box spans 0 to
    // 4294967295.
    if (value.userType() == QMetaType::UInt) {
        QDoubleSpinBox *box = new QDoubleSpinBox(parent);
        box->setFrame(false);
        box->setDecimals(0);
        box->setRange(0, 4294967295.0);
        // Ignored lets the box shrink to the cell's width.
        box->setSizePolicy(QSizePolicy::Ignored, box->sizePolicy().verticalPolicy());
        return box;
    }
    editor = QItemDelegate::createEditor(parent, option, index);
    // Giving the editor the value's own time spec shows the stored fields without a zone
    // conversion.
    if (QDateTimeEdit *edit = qobject_cast<QDateTimeEdit *>(editor))
        if (value.userType() == QMetaType::QDateTime)
            edit->setTimeSpec(value.toDateTime().timeSpec());
    return editor;
}

void RegistryDelegate::setEditorData(QWidget *editor, const QModelIndex &index) const
{
    const QVariant type = editor->property(DataTypeProperty);
    if (!type.isValid()) {
        QItemDelegate::setEditorData(editor, index);
        return;
    }
    if (type.toUInt() != RegistryModel::Enum)
        return; // the password dialog starts empty
    QComboBox *box = qobject_cast<QComboBox *>(editor);
    if (!box)
        return;
    const QVariant value = index.data(Qt::EditRole);
    // Both sides are compared as quint32, the type createEnumEditor stores, so a value read as a
    // negative int still finds its item.
    const int entry = value.isValid() ? box->findData(quint32(value.toInt())) : -1;
    if (entry >= 0) {
        box->setCurrentIndex(entry);
    } else {
        // A value without a named entry shows as its number with nothing selected.
        box->setCurrentIndex(-1);
        box->setEditText(value.isValid() ? QString::number(quint32(value.toInt())) : QString());
    }
    // Selecting the text lets typing replace it.
    if (box->lineEdit())
        box->lineEdit()->selectAll();
}

void RegistryDelegate::setModelData(QWidget *editor, QAbstractItemModel *model, const QModelIndex &index) const
{
    // An entry without an edit value (a value of the wrong length) keeps its
    // bytes unless something was typed.
    const bool noValue = !index.data(Qt::EditRole).isValid();
    const QVariant type = editor->property(DataTypeProperty);
    if (!type.isValid()) {
        // An empty line edit on such an entry writes nothing.
        if (!(noValue && isEmptyText(editor)))
            QItemDelegate::setModelData(editor, model, index);
        return;
    }
    if (type.toUInt() == RegistryModel::Enum) {
        const QComboBox *box = qobject_cast<const QComboBox *>(editor);
        quint32 value = 0;
        // The number is read from the start of the text, which for a listed item is its keyText();
        // text that is no number within 32 bits writes nothing.
        if (box && !(noValue && box->currentText().isEmpty()) && enumNumber(box->currentText(), &value))
            model->setData(index, value, Qt::EditRole);
    } else if (type.toUInt() == RegistryModel::Password) {
        PasswordDialog *dialog = qobject_cast<PasswordDialog *>(editor);
        if (dialog && dialog->result() == QDialog::Accepted) {
            dialog->setResult(QDialog::Rejected); // store it once
            model->setData(index, dialog->password(), Qt::EditRole);
        }
    }
}

void RegistryDelegate::updateEditorGeometry(QWidget *editor, const QStyleOptionViewItem &option,
                                            const QModelIndex &index) const
{
    // Editors inside the view keep the standard placement.
    if (!editor->isWindow()) {
        QItemDelegate::updateEditorGeometry(editor, option, index);
        return;
    }
    const QWidget *cell = editor->parentWidget();
    // The cell's bottom-left corner is mapped to screen coordinates when the editor has a parent.
    QPoint at = cell ? cell->mapToGlobal(option.rect.bottomLeft()) : option.rect.bottomLeft();
    if (const QScreen *screen = cell ? cell->screen() : nullptr) {
        const QRect room = screen->availableGeometry();
        // Keeps the dialog inside the screen's free area; qMax stops the upper bound falling below
        // the lower when the dialog is larger: an area 0 to 1919 and a width of 400 clamp x 1800
        // to 1519.
        at.setX(qBound(room.left(), at.x(), qMax(room.left(), room.right() - editor->width())));
        at.setY(qBound(room.top(), at.y(), qMax(room.top(), room.bottom() - editor->height())));
    }
    editor->move(at);
}

QWidget *RegistryDelegate::createEnumEditor(QWidget *parent, const RegistryModel *model, unsigned int key) const
{
    const TagMap *map = model ? model->tagMap() : nullptr;
    const TagMapItem *item = map ? map->lookup(key) : nullptr;
    // Without a tag-map entry no chooser is made and createEditor goes on to the other editors.
    if (!item)
        return nullptr;
    QComboBox *box = new QComboBox(parent);
    box->setEditable(true);
    box->setFrame(false);
    // Typed numbers stay edit text and are not added as items.
    box->setInsertPolicy(QComboBox::NoInsert);
    for (const EnumMapItem &value : item->enums)
        box->addItem(value.keyText() + QLatin1String(" - ") + value.name, quint32(value.value));
    return box;
}

QWidget *RegistryDelegate::createPasswordEditor(QWidget *parent, const RegistryModel *, unsigned int) const
{
    return new PasswordDialog(parent);
}
