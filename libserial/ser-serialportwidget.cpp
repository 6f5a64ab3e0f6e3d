/*
 * Combo box of the registry's serial ports shown by their friendly descriptions, with a label and
 * a line showing the icon and description of the port the text names. The list is scanned once, at
 * construction. m_names keeps the order of the combo items, so setPort can pick an index. Every
 * edit of the text is mapped back to a port name through port(text), and the result is emitted.
 */
#include "ser-serialportwidget.h"
#include "ui_ser-serialportwidget.h"

#include "ser-portinfo.h"

SerSerialPortWidget::SerSerialPortWidget(QWidget *parent)
    : QWidget(parent), ui(new Ui::SerSerialPortWidget)
{
    ui->setupUi(this);
    connect(ui->m_cb_port, &QComboBox::editTextChanged, this, &SerSerialPortWidget::onPortChanged);
    ui->m_lbl_text->setText(tr("Schnittstelle:"));

    SerPortDeviceInfo::update();
    m_names = SerPortDeviceInfo::serialPortNames();
    for (int i = 0; i < m_names.size(); ++i) {
        SerPortDeviceItem item = SerPortDeviceInfo::find(m_names.at(i));
        ui->m_cb_port->insertItem(i, QIcon(item.icon()), item.friendlyDescription());
    }
    setFocusProxy(ui->m_cb_port);
}

SerSerialPortWidget::~SerSerialPortWidget()
{
    delete ui;
}

QString SerSerialPortWidget::label() const
{
    return ui->m_lbl_text->text();
}

void SerSerialPortWidget::setLabel(const QString &text)
{
    ui->m_lbl_text->setText(text);
    ui->m_lbl_text->setVisible(!text.isEmpty());
}

QString SerSerialPortWidget::port() const
{
    return port(ui->m_cb_port->currentText());
}

QString SerSerialPortWidget::port(const QString &text) const
{
    QString base = text, suffix;
    // The last colon splits off a suffix. For "ttyS0 (Serial port):9600", base is "ttyS0 (Serial
    // port)" and suffix is ":9600"; if that base is ttyS0's friendly description, the result is
    // "ttyS0:9600".
    int colon = text.lastIndexOf(QLatin1Char(':'));
    if (colon >= 0) {
        base = text.left(colon);
        suffix = text.mid(colon);
    }
    for (const QString &name : m_names)
        if (SerPortDeviceInfo::find(name).friendlyDescription() == base)
            return name + suffix;
    // An unlisted text keeps only what precedes the first parenthesis, trimmed; this branch
    // returns without the suffix.
    int paren = base.indexOf(QLatin1Char('('));
    if (paren >= 0)
        return base.left(paren).trimmed();
    return base.trimmed() + suffix;
}

void SerSerialPortWidget::setPort(const QString &name)
{
    int index = m_names.indexOf(name);
    if (index >= 0)
        ui->m_cb_port->setCurrentIndex(index);
    ui->m_cb_port->setEditText(name);
}

void SerSerialPortWidget::onPortChanged(const QString &text)
{
    SerPortDeviceItem item = SerPortDeviceInfo::find(port(text));
    // Only a port the registry knows with a device path gets a description and an icon; find
    // returns the empty entry for unknown names.
    if (!item.device.isEmpty()) {
        ui->m_lbl_port->setText(item.description);
        ui->m_lbl_icon->setPixmap(item.icon());
    } else {
        ui->m_lbl_port->clear();
        ui->m_lbl_icon->setPixmap(QPixmap());
    }
    emit portChanged(port());
}
