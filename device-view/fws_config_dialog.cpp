/*
 * Shows the firmware server's current settings in a form, keeps Ok enabled only while both address
 * lines read back, and on Ok hands the merged settings to the server. The form is filled from the
 * model's state before any signal is connected, so changed() runs once by hand to set the first Ok
 * state.
 */
#include "fws_config_dialog.h"
#include "fws_server.h"
#include "fws_state_model.h"
#include "ui_fws_config_dialog.h"

#include <QPushButton>

namespace {

// A null address shows as an empty line, which readAddress turns back into a null address.
QString addressText(IPv4 address)
{
    return address.isNull() ? QString() : address.toString();
}

// An empty line unsets the address.
bool readAddress(const QLineEdit *line, IPv4 *address)
{
    const QString text = line->text().trimmed();
    if (text.isEmpty()) {
        *address = IPv4();
        return true;
    }
    return address->fromString(text);
}

} // namespace

FWSConfigDialog::FWSConfigDialog(FWSServer *fws, QWidget *parent)
    : QDialog(parent)
    , ui(new Ui::FWSConfigDialog)
    , server(fws)
{
    ui->setupUi(this);
    const FWSConfig config = server->model()->state()->config;
    ui->m_grp_enable->setChecked(config.enabled);
    switch (config.logMode) {
    case 0:
        ui->m_chk_log_none->setChecked(true);
        break;
    case 1:
        ui->m_chk_log_manager->setChecked(true);
        break;
    case 2:
        ui->m_chk_log_syslog->setChecked(true);
        break;
    // Any other mode leaves every log choice unchecked; window2data then keeps the server's mode.
    default:
        break;
    }
    ui->m_le_syslog->setText(addressText(config.logServer));
    ui->m_le_gateway->setText(addressText(config.defaultGateway));
    connect(ui->m_le_syslog, &QLineEdit::textChanged, this, &FWSConfigDialog::changed);
    connect(ui->m_le_gateway, &QLineEdit::textChanged, this, &FWSConfigDialog::changed);
    changed();
}

FWSConfigDialog::~FWSConfigDialog() = default;

bool FWSConfigDialog::window2data(FWSConfig *config) const
{
    // Starts from the server's settings so that anything the form does not show is kept.
    FWSConfig c = server->model()->state()->config;
    c.enabled = ui->m_grp_enable->isChecked();
    // An unreadable syslog line stops the check before the gateway line is read.
    if (!readAddress(ui->m_le_syslog, &c.logServer) || !readAddress(ui->m_le_gateway, &c.defaultGateway))
        return false;
    if (ui->m_chk_log_syslog->isChecked())
        c.logMode = 2;
    else if (ui->m_chk_log_manager->isChecked())
        c.logMode = 1;
    else if (ui->m_chk_log_none->isChecked())
        c.logMode = 0;
    *config = c;
    return true;
}

void FWSConfigDialog::changed()
{
    FWSConfig config;
    ui->m_btns->button(QDialogButtonBox::Ok)->setEnabled(window2data(&config));
}

void FWSConfigDialog::accept()
{
    FWSConfig config;
    if (!window2data(&config))
        return;
    server->setConfig(config);
    QDialog::accept();
}
