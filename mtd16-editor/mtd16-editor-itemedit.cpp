/*
 * A dialog that edits one entry's name, code, display mode, digits and secure flag. setData fills
 * it, and applyData reads it back into a copy of the entry. applyData returns Failed, Unchanged or
 * Sent, and only Sent emits apply; OK closes unless the input failed, while Apply keeps the dialog
 * open. The validators are rebuilt for each entry because they are given the item. Their messages
 * and the tag chooser's go to popupMessage, which shows a tooltip at the focused field.
 */
#include "mtd16-editor-itemedit.h"
#include "mtd16-editor-validators.h"
#include "ui_mtd16-editor-itemedit.h"

#include "numbers.h"

#include <QPushButton>
#include <QToolTip>

#include <limits>

namespace MTD16 {

EditorItemEditDialog::EditorItemEditDialog(QWidget *parent)
    : QDialog(parent)
    , ui(new Ui_MTD16EditorItemEditDialog)
{
    ui->setupUi(this);
    const struct { const char *text; int mode; } modes[] = {
        { QT_TR_NOOP("Default"), DisplayMode::Default },
        { QT_TR_NOOP("Signed decimal"), DisplayMode::Signed },
        { QT_TR_NOOP("Unsigned decimal"), DisplayMode::Unsigned },
        { QT_TR_NOOP("Hex"), DisplayMode::Hex },
        { QT_TR_NOOP("Octal"), DisplayMode::Octal },
        { QT_TR_NOOP("Binary"), DisplayMode::Binary },
    };
    // Each row carries its DisplayMode value as item data, so setData can find a row by value and
    // applyData can read the value back.
    for (const auto &m : modes)
        ui->m_cb_display_mode->addItem(tr(m.text), m.mode);
    // activated fires only on a choice the user makes, not on the setCurrentIndex call in setData.
    connect(ui->m_cb_display_mode, QOverload<int>::of(&QComboBox::activated), this,
            &EditorItemEditDialog::onDisplayModeChanged);
    connect(ui->m_buttunz->button(QDialogButtonBox::Apply), &QPushButton::clicked, this,
            &EditorItemEditDialog::onApply);
    connect(ui->m_te_id, &EditorTagEdit::message, this, &EditorItemEditDialog::popupMessage);
}

EditorItemEditDialog::~EditorItemEditDialog()
{
    // Closing the dialog below moves the focus, which runs the validators once more.
    for (QObject *sender : { static_cast<QObject *>(ui->m_te_id), static_cast<QObject *>(nameValidator),
                             static_cast<QObject *>(numberValidator) }) {
        if (sender)
            sender->disconnect(this);
    }
    delete ui;
}

void EditorItemEditDialog::setData(const Item *entry)
{
    item = entry;
    ui->m_le_name->setValidator(nullptr);
    delete nameValidator;
    ui->m_le_name->setText(item->name);
    nameValidator = new IdentifierValidator(item, this);
    ui->m_le_name->setValidator(nameValidator);
    connect(nameValidator, &IdentifierValidator::message, this, &EditorItemEditDialog::popupMessage);

    ui->m_le_id->setValidator(nullptr);
    delete numberValidator;
    // This is reset because a Tag entry gets no number validator, and both the destructor and the
    // next setData use this pointer.
    numberValidator = nullptr;
    // An entry without a code shows an empty field; a typed code is a change.
    shownValue = item->hasId ? item->formatId() : QString();
    if (item->type == Tag) {
        ui->m_stk_id->setCurrentWidget(ui->m_pg_tag);
        ui->m_te_id->setItem(item);
        ui->m_te_id->setTag(shownValue);
    } else {
        ui->m_stk_id->setCurrentWidget(ui->m_pg_numeric);
        ui->m_le_id->setText(shownValue);
        const int bottom = item->type == Bit ? 0 : std::numeric_limits<int>::min();
        numberValidator = new NumberValidator(item, bottom, std::numeric_limits<int>::max(), this);
        ui->m_le_id->setValidator(numberValidator);
        connect(numberValidator, &NumberValidator::message, this, &EditorItemEditDialog::popupMessage);
    }

    const int mode = ui->m_cb_display_mode->findData(item->ItemData::displayMode.mode);
    ui->m_cb_display_mode->setCurrentIndex(mode >= 0 ? mode : 0);
    ui->m_sb_digits->setValue(item->ItemData::displayMode.digits);
    // The count is read back from the box, so a stored digit count outside the box's range is kept
    // as the clamped number the box shows.
    shownDigits = ui->m_sb_digits->value();
    ui->m_ck_secure->setChecked(item->secure);
}

void EditorItemEditDialog::onDisplayModeChanged(int index)
{
    // Row 0 is Default, which uses no digit count.
    ui->m_sb_digits->setEnabled(index != 0);
}

// The number field into the data; false when it does not hold a number.
bool EditorItemEditDialog::collectValue(ItemData *data)
{
    bool ok = false;
    if (item->type == Tag) {
        // Text left as setData showed it keeps the copied id and hasId untouched.
        if (ui->m_te_id->currentText() == shownValue)
            return true;
        if (!ui->m_te_id->hasAcceptableInput())
            return false;
        const QString tag = ui->m_te_id->tag();
        if (tag.isEmpty()) {
            data->id = 0;
            data->hasId = false;
            return true;
        }
        const qint32 value = Numbers::to32(tag, &ok);
        // The value is sign-extended to 64 bits, so -1 becomes 0xFFFFFFFFFFFFFFFF, which the
        // 0..0xFFFF check below rejects.
        data->id = quint64(qint64(value));
        data->hasId = true;
        return ok && value >= 0 && value <= 0xFFFF;
    }
    if (ui->m_le_id->text() == shownValue)
        return true;
    if (!ui->m_le_id->hasAcceptableInput())
        return false;
    const qint32 value = Numbers::to32(ui->m_le_id->text(), &ok);
    data->id = quint64(qint64(value));
    // A number typed for an entry that had none gives it one.
    if (!ui->m_le_id->text().isEmpty())
        data->hasId = true;
    return ok;
}

EditorItemEditDialog::Result EditorItemEditDialog::applyData()
{
    if (!item)
        return Failed;
    // Starting from a copy keeps every field that the dialog does not show.
    ItemData data = *item;
    if (!ui->m_le_name->hasAcceptableInput()) {
        invalidInput(ui->m_le_name);
        return Failed;
    }
    data.name = ui->m_le_name->text();
    if (!collectValue(&data)) {
        invalidInput(item->type == Tag ? static_cast<QWidget *>(ui->m_te_id) : ui->m_le_id);
        return Failed;
    }
    const QVariant mode = ui->m_cb_display_mode->currentData();
    if (mode.isValid())
        data.displayMode.mode = mode.toInt();
    // Digits are written only when the mode is not Default and the user changed the box from what
    // setData showed.
    if (data.displayMode.mode != DisplayMode::Default && ui->m_sb_digits->value() != shownDigits)
        data.displayMode.digits = ui->m_sb_digits->value();
    data.secure = ui->m_ck_secure->isChecked();
    // When nothing changed, OK closes without sending and Apply does nothing.
    if (data == *item)
        return Unchanged;
    emit apply(item, data);
    return Sent;
}

void EditorItemEditDialog::accept()
{
    // Unchanged also closes the dialog; Failed keeps it open with focus on the bad field.
    if (applyData() != Failed)
        QDialog::accept();
}

void EditorItemEditDialog::onApply()
{
    // A Close button is present only after the swap below has run, so the swap happens once.
    if (applyData() != Sent || ui->m_buttunz->button(QDialogButtonBox::Close))
        return;
    // Values sent stay sent: Cancel becomes Close.
    if (QPushButton *cancel = ui->m_buttunz->button(QDialogButtonBox::Cancel)) {
        ui->m_buttunz->removeButton(cancel);
        delete cancel;
    }
    // Close carries the reject role, so it still ends the dialog as a rejection, although the
    // applied values have already been sent.
    ui->m_buttunz->addButton(QDialogButtonBox::Close);
}

void EditorItemEditDialog::invalidInput(QWidget *field)
{
    // Focus is set first because popupMessage anchors its tooltip to the focused widget.
    field->setFocus();
    popupMessage(tr("Invalid input"));
}

void EditorItemEditDialog::popupMessage(QString str)
{
    QWidget *widget = focusWidget();
    if (!widget)
        return;
    QToolTip::hideText();
    // An empty message only hides the current tip. A tip sits 16 pixels above the field's
    // bottom-left corner and hides once the mouse leaves the field's rect widened by 16 pixels on
    // every side.
    if (!str.isEmpty())
        QToolTip::showText(widget->mapToGlobal(QPoint(0, widget->height() - 16)), str, widget,
                           widget->rect().adjusted(-16, -16, 16, 16));
}

} // namespace MTD16
