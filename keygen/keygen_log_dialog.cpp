/*
 * Wraps the generated form: print appends a paragraph to its log text, and enableCloseButton
 * switches its Close button.
 */
#include "keygen_log_dialog.h"
#include "ui_keygen_log_dialog.h"

KeygenLogDialog::KeygenLogDialog(QWidget *parent)
    : QDialog(parent)
    , ui(new Ui_KeygenLogDialog)
{
    ui->setupUi(this);
}

KeygenLogDialog::~KeygenLogDialog()
{
    delete ui;
}

void KeygenLogDialog::print(const QString &html)
{
    ui->m_te_log->append(html);
}

void KeygenLogDialog::enableCloseButton(bool enable)
{
    ui->m_pb_close->setEnabled(enable);
}
