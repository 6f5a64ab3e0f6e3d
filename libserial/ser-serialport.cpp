/*
 * Base serial port: owns the settings record an implementation hands in, builds the Unix port for
 * a device name, and emits readyRead() once until the implementation clears the pending flag.
 */
#include "ser-serialport.h"
#include "serialport-unix.h"

SerSerialPort::SerSerialPort(pSerSerialPortData *data, QObject *parent)
    : QIODevice(parent), d(data)
{
}

SerSerialPort::~SerSerialPort()
{
    delete d;
}

SerSerialPort *SerSerialPort::newPort(const QString &device, QObject *parent)
{
    SerSerialPort *port = new pSerUnixSerialPort(parent);
    port->setDevice(device);
    return port;
}

void SerSerialPort::setDevice(const QString &device)
{
    if (!isOpen())
        d->device = device;
}

void SerSerialPort::causeReadyRead()
{
    if (d->notificationPending)
        return;
    d->notificationPending = true;
    emit readyRead();
}
