/*
 * Edits a pool's MAC list as one line: setData writes the list joined by commas, window2data
 * parses the line back into the list, and changed() enables Ok from that parse. The line is
 * watched through textEdited, which setText does not emit, so setData calls changed() itself.
 */
#include "fws_pool_config_dialog.h"
#include "fws_state.h"
#include "ui_fws_pool_config_dialog.h"

#include <QPushButton>
#include <QStringList>

FWSPoolConfigDialog::FWSPoolConfigDialog(QWidget *parent)
    : QDialog(parent)
    , ui(new Ui::FWSPoolConfigDialog)
{
    ui->setupUi(this);
    connect(ui->m_le_mac, &QLineEdit::textEdited, this, &FWSPoolConfigDialog::changed);
    changed();
}

FWSPoolConfigDialog::~FWSPoolConfigDialog() = default;

void FWSPoolConfigDialog::setData(const FWSPoolItem *pool)
{
    updating = true;
    list = pool ? pool->macs() : QList<Mac>();
    QStringList texts;
    for (const Mac &mac : qAsConst(list))
        texts << mac.toString(':');
    ui->m_le_mac->setText(texts.join(QLatin1String(", ")));
    updating = false;
    changed();
}

bool FWSPoolConfigDialog::window2data()
{
    const QString text = ui->m_le_mac->text().trimmed();
    if (text.isEmpty()) {
        list.clear();
        return true;
    }
    QList<Mac> parsed;
    // Empty parts are kept, so a doubled or trailing comma hands an empty part to the parser
    // instead of being skipped.
    const QStringList parts = text.split(QLatin1Char(','), Qt::KeepEmptyParts);
    for (const QString &part : parts) {
        Mac mac;
        // Spaces inside each part are removed before parsing.
        if (!mac.fromString(part.simplified().remove(QLatin1Char(' '))) || mac.isNull())
            return false;
        parsed << mac;
    }
    list = parsed;
    return true;
}

void FWSPoolConfigDialog::changed()
{
    if (updating)
        return;
    updating = true;
    ui->m_btns->button(QDialogButtonBox::Ok)->setEnabled(window2data());
    updating = false;
}

void FWSPoolConfigDialog::accept()
{
    if (window2data())
        QDialog::accept();
}
