/*
 * Fills a combo box with the keys of a tag map and reads back the key the user chose or typed,
 * enabling OK only for a key whose number part is not zero. Every edit of the text and every pick
 * from the list runs the same check through selectedTag.
 */
#include "registry_new_item_dialog.h"
#include "device_view_resources.h"
#include "tagmap.h"
#include "ui_registry_new_item_dialog.h"

#include <algorithm>
#include <cctype>

namespace {

// By key number; with the same number a section first, then by type.
bool tagLessThan(unsigned int a, unsigned int b)
{
    // A key holds its number in the low 24 bits and its type in the top 8. For example, 0xFF000010
    // and 0x01000010 share the number 0x10, and the first sorts ahead.
    const unsigned numberA = a & 0xFFFFFFu, numberB = b & 0xFFFFFFu;
    if (numberA != numberB)
        return numberA < numberB;
    const unsigned typeA = a >> 24, typeB = b >> 24;
    // Type 0xFF goes before every other type of the same number, whatever the numeric order of the
    // rest.
    if ((typeA == 0xFF) != (typeB == 0xFF))
        return typeA == 0xFF;
    return typeA < typeB;
}

// Keys with a zero number part are never returned by selectedTag, so OK stays disabled for them.
bool isValueKey(unsigned int key)
{
    return (key & 0xFFFFFFu) != 0;
}

} // namespace

RegistryNewItemDialog::RegistryNewItemDialog(QWidget *parent)
    : QDialog(parent)
    , ui((initDeviceViewResources(), new Ui::RegistryNewItemDialog))
{
    ui->setupUi(this);
    connect(ui->m_cb_tag, &QComboBox::editTextChanged, this, &RegistryNewItemDialog::updateAcceptable);
    connect(ui->m_cb_tag, QOverload<int>::of(&QComboBox::activated), this,
            &RegistryNewItemDialog::updateAcceptable);
}

RegistryNewItemDialog::~RegistryNewItemDialog() = default;

void RegistryNewItemDialog::initTags(const TagMap *map)
{
    ui->m_cb_tag->clear();
    if (!map)
        return;
    QList<unsigned int> keys = map->keys();
    std::sort(keys.begin(), keys.end(), tagLessThan);
    for (unsigned int key : keys) {
        const TagMapItem *item = map->lookup(key);
        // For example, key 0x1A gives "0x0000001A - " followed by the item's name, so the list
        // text also parses as typed input.
        const QString text = QStringLiteral("0x%1 - %2")
                                 .arg(QStringLiteral("%1").arg(key, 8, 16, QLatin1Char('0')).toUpper(), item->name);
        ui->m_cb_tag->addItem(map->icon(key), text, key);
    }
    // Nothing is chosen until the user chooses.
    ui->m_cb_tag->setCurrentIndex(-1);
    updateAcceptable();
}

unsigned int RegistryNewItemDialog::selectedTag() const
{
    const QComboBox *box = ui->m_cb_tag;
    const QString text = box->currentText();
    const int current = box->currentIndex();
    // The list entry's data is used only while the text still equals that entry's text. Once the
    // user edits the text, it is parsed as typed input.
    if (current >= 0 && text == box->itemText(current)) {
        bool ok = false;
        const unsigned int key = box->itemData(current).toUInt(&ok);
        if (ok && isValueKey(key))
            return key;
    }
    const QString typed = text.trimmed();
    // At least "0x" plus eight characters is needed. Only the eight characters after "0x" are
    // read, so "0x01000010 - Name" yields 0x01000010.
    if (typed.size() < 10 || typed.at(0) != QLatin1Char('0')
        || (typed.at(1) != QLatin1Char('x') && typed.at(1) != QLatin1Char('X')))
        return 0;
    const QStringRef digits = typed.midRef(2, 8);
    bool ok = true;
    // The ASCII check comes first so that isxdigit only ever sees values in the unsigned char
    // range.
    for (const QChar c : digits)
        ok = ok && c.unicode() < 128 && isxdigit(c.unicode());
    const unsigned int key = ok ? digits.toUInt(&ok, 16) : 0;
    return ok && isValueKey(key) ? key : 0;
}

void RegistryNewItemDialog::updateAcceptable()
{
    ui->m_pb_ok->setEnabled(selectedTag() != 0);
}
