#ifndef SER_SERIALPORTWIDGET_H
#define SER_SERIALPORTWIDGET_H

#include <QStringList>
#include <QWidget>

namespace Ui {
class SerSerialPortWidget;
}

// Picks or types a serial port: the registry's serial ports by their
// friendly descriptions, and the icon and description of the port named.
class SerSerialPortWidget : public QWidget
{
    Q_OBJECT
    Q_PROPERTY(QString label READ label WRITE setLabel)
    Q_PROPERTY(QString port READ port WRITE setPort)

public:
    explicit SerSerialPortWidget(QWidget *parent = nullptr);
    ~SerSerialPortWidget() override;

    QString label() const;
    void setLabel(const QString &text);

    // The port name that the current text names.
    QString port() const;
    // The port name that a text names: a listed friendly description gives
    // its port, text in parentheses is dropped, a ":" suffix is kept.
    QString port(const QString &text) const;
    void setPort(const QString &name);

signals:
    void portChanged(const QString &txt);

private slots:
    void onPortChanged(const QString &text);

private:
    Ui::SerSerialPortWidget *ui;
    QStringList m_names;   // the serial ports listed when the widget was built
};

#endif
