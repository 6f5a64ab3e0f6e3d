/*
 * Edits a device's address and sub-architecture on a working copy of its properties.
 * setClientProperties fills the fields, and changed parses them again through window2data to
 * decide whether Ok is enabled. accept parses once more before closing, so clientProperties
 * returns what the fields show. When no address is set, a hint pops up as a tooltip over the
 * address field after NotificationDelay milliseconds.
 */
#include "fws_client_properties_dialog.h"
#include "ui_fws_client_properties_dialog.h"

#include <QPushButton>
#include <QTimer>
#include <QToolTip>

FWSClientPropertiesDialog::FWSClientPropertiesDialog(QWidget *parent)
    : QDialog(parent)
    , ui(new Ui::FWSClientPropertiesDialog)
{
    ui->setupUi(this);
    // Ok stays off until changed first runs, on loading properties or on an address edit.
    ui->m_btns->button(QDialogButtonBox::Ok)->setEnabled(false);
    connect(ui->m_le_ip, &QLineEdit::textEdited, this, &FWSClientPropertiesDialog::changed);
}

FWSClientPropertiesDialog::~FWSClientPropertiesDialog() = default;

void FWSClientPropertiesDialog::setClientInfo(const FWSClientInfo &info)
{
    const QStringList lines = info.formatted();
    // value() gives an empty string for a missing line, so short info leaves a label blank.
    ui->m_lbl_description1->setText(lines.value(0));
    ui->m_lbl_description2->setText(lines.value(1));
}

void FWSClientPropertiesDialog::setClientProperties(const FWSClientProperties &properties)
{
    props = properties;
    QString text;
    const IPv4 address = props.address.ip();
    if (!address.isNull()) {
        text = address.toString();
        // A netmask that is no prefix cannot be typed back; the class
        // default stands in for it.
        const int bits = props.address.prefixLength();
        // For example, a prefix length of 24 shows "address/24"; with a netmask that is no prefix,
        // only the address shows.
        if (bits >= 0)
            text += QLatin1Char('/') + QString::number(bits);
    }
    ui->m_le_ip->setText(text);
    // The delay lets the dialog appear first, so the field has its place on screen when the
    // tooltip maps its centre to global coordinates.
    if (text.isEmpty())
        QTimer::singleShot(NotificationDelay, this, &FWSClientPropertiesDialog::popupIPNotification);
    ui->m_le_sub_arch->setText(props.subArch);
    // Sets Ok's state for the values just loaded.
    changed();
}

bool FWSClientPropertiesDialog::window2data()
{
    IPv4 address, netmask;
    // When parsing fails, props keeps its previous values and the false result disables Ok.
    if (!IPv4::decodeString(ui->m_le_ip->text(), &address, &netmask))
        return false;
    props.address = FWSAddressEntry(address, netmask);
    props.subArch = ui->m_le_sub_arch->text();
    return true;
}

void FWSClientPropertiesDialog::changed()
{
    ui->m_btns->button(QDialogButtonBox::Ok)->setEnabled(window2data());
}

QString FWSClientPropertiesDialog::notificationText()
{
    return tr("<P>Please assign an IP address to the client device.</P>\n"
              "<P>The IP address must be within the same network as the machine that is running "
              "VantrelManager.</P>\n"
              "<P>This IP Address is used only while the client is running in Development mode.</P>");
}

void FWSClientPropertiesDialog::popupIPNotification()
{
    QLineEdit *line = ui->m_le_ip;
    const QPoint centre(line->width() / 2, line->height() / 2);
    QToolTip::showText(line->mapToGlobal(centre), notificationText(), line);
}

void FWSClientPropertiesDialog::accept()
{
    // Parsing again here stores the fields' current text into props before the dialog reports
    // Accepted.
    if (window2data())
        QDialog::accept();
}
