#include "fws_client_dialog.h"
#include "device_view_resources.h"
#include "fws_state.h"
#include "ui_fws_client_dialog.h"

FWSClientDialog::FWSClientDialog(QWidget *parent)
    : QDialog(parent)
    , ui((initDeviceViewResources(), new Ui::FWSClientDialog))
{
    ui->setupUi(this);
    connect(ui->m_pb_buzz, &QPushButton::clicked, this, &FWSClientDialog::onBuzz);
    connect(ui->m_pb_reset, &QPushButton::clicked, this, &FWSClientDialog::onReset);
    connect(ui->m_pb_config, &QPushButton::clicked, this, &FWSClientDialog::onConfig);
}

FWSClientDialog::~FWSClientDialog() = default;

void FWSClientDialog::setClient(FWSClientItem *device)
{
    client = device;
    // A null device leaves the fields untouched, and the buttons then emit null.
    if (!device)
        return;
    // Closing on destroyed keeps the dialog from showing data for a device that is gone; client, a
    // QPointer, becomes null at the same time.
    connect(device, &QObject::destroyed, this, &QWidget::close);
    const FWSClientInfo &info = device->info;
    ui->m_grp_info->setTitle(tr("Information about %1").arg(info.prettyName()));
    ui->m_le_mac->setText(info.mac.toString(':'));
    ui->m_le_netmode->setText(networkModeText(info));
    ui->m_le_ip->setText(addressText(info));
    ui->m_le_hw->setText(info.boardName);
    ui->m_le_serial->setText(serialText(info.serialNumber));
    ui->m_le_manufdate->setText(info.madeDate.toString(Qt::TextDate));
}

QString FWSClientDialog::networkModeText(const FWSClientInfo &info)
{
    QString text;
    switch (info.netMode) {
    case 0:
        text = tr("Networking disabled");
        break;
    case 1:
        text = tr("DHCP");
        break;
    case 2:
        text = tr("Static Address");
        break;
    // Unknown modes show their number, so 7 gives "Mode #7".
    default:
        text = tr("Mode #%1").arg(info.netMode);
        break;
    }
    // -1 means the device did not say.
    if (info.devMode > 0)
        text += QLatin1Char(' ') + tr("(DEVELOPMENT MODE)");
    return text;
}

QString FWSClientDialog::addressText(const FWSClientInfo &info)
{
    const IPv4 address = info.address.ip();
    if (address.isNull())
        return tr("None");
    const int bits = info.address.prefixLength();
    // A negative prefix length means the netmask is no prefix, so the mask itself is shown after
    // the slash.
    QString text = address.toString() + QLatin1Char('/')
        + (bits >= 0 ? QString::number(bits) : info.address.netmask().toString());
    if (!info.gateway.isNull())
        text += QLatin1String(" (GW=") + info.gateway.toString() + QLatin1Char(')');
    return text;
}

QString FWSClientDialog::serialText(quint64 serial)
{
    // The serial is zero-padded to 16 upper-case digits and split 2/12/2. For example, 0x1A2B
    // gives "00 - 00000000001A - 2B".
    const QString hex = QStringLiteral("%1").arg(serial, 16, 16, QLatin1Char('0')).toUpper();
    return hex.left(2) + QLatin1String(" - ") + hex.mid(2, 12) + QLatin1String(" - ") + hex.right(2);
}

void FWSClientDialog::onBuzz()
{
    // After the device is gone, client is null and receivers get null.
    emit buzzClient(client);
}

void FWSClientDialog::onReset()
{
    emit resetClient(client);
}

void FWSClientDialog::onConfig()
{
    emit configClient(client);
}
