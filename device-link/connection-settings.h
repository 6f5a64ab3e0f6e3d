#ifndef VZ_CONNECTION_SETTINGS_H
#define VZ_CONNECTION_SETTINGS_H

#include <QDialog>
#include <QList>
#include <QSslCertificate>
#include <QSslKey>
#include <QString>

namespace Ui {
class ConnectionSettingsDialog;
}

// What one connection of the message tool is: its mode, the BiS options, the
// serial port, the TCP endpoints and the TLS files. A plain value record that
// reads and writes its group of the application's settings store.
class ConnectionSettings
{
public:
    enum Mode { Disabled = 0, Serial = 1, TcpClient = 2, TcpServer = 3 };
    enum BisMode { BisNone = 0, BisMaster = 1, BisSlave = 2, BisTrace = 3 };
    enum PeerVerify { VerifyNone = 0, VerifyOptional = 1, Verify = 2 };

    // The most a key or certificate file is read for.
    static constexpr qint64 MaxFileSize = 4194304;

    int mode = -1;
    int bisMode = BisTrace;
    bool bisEnabled = false;
    int bisSourceAddress = -1;       // slave: own address; trace: source filter
    int bisDestinationAddress = -1;  // master: address queried; trace: destination filter
    unsigned bisTries = 5;           // transmissions per query
    unsigned bisTimeout = 1000;      // ms between transmissions
    QString serialPort;
    unsigned serialSpeed = 115200;   // 0: not set
    int serialHandshake = 0;
    QString clientAddress;           // empty: "localhost"
    unsigned clientPort = 0;
    QString serverAddress;           // empty: any IPv4 address
    unsigned serverPort = 0;
    bool sslEnabled = false;
    QString privateKeyFile;
    QString localCertFile;
    QString caCertDir;
    int peerVerifyMode = Verify;

    // The group (e.g. "Connection1") of the application's default settings store.
    void saveToSettings(const QString &group) const;
    void restoreFromSettings(const QString &group);

    // RSA key, PEM or DER, without a pass phrase; null when the file holds none.
    static QSslKey loadPrivateKey(const QString &path);
    QSslKey loadPrivateKey() const;
    // Certificate, PEM or DER; null when the file holds none.
    static QSslCertificate loadCertificate(const QString &path);
    QSslCertificate loadLocalCertificate() const;
    // Every certificate of the folder's *.crt (PEM, then DER), *.pem and *.der files.
    static QList<QSslCertificate> loadCertificates(const QString &directory);
    QList<QSslCertificate> loadCACertificates() const;
};

// Edits one ConnectionSettings record.
class ConnectionSettingsDialog : public QDialog
{
    Q_OBJECT

public:
    explicit ConnectionSettingsDialog(QWidget *parent = nullptr);
    ~ConnectionSettingsDialog() override;

    void setSettings(const ConnectionSettings &settings);
    // False (record untouched) when the form is not acceptable: a serial
    // link without a usable speed.
    bool getSettings(ConnectionSettings *settings);

public slots:
    void accept() override;

protected:
    // The file and folder choosers; empty text when cancelled.
    virtual QString chooseFile(const QString &caption, const QString &start);
    virtual QString chooseDirectory(const QString &caption, const QString &start);

private slots:
    void onModeDisabled();
    void onModeSerial();
    void onModeClient();
    void onModeServer();
    void onBisClicked();
    void onBisMaster();
    void onBisSlave();
    void onBisTrace();
    void browsePrivateKeyFile();
    void browseServerCertificateFile();
    void browseCACertificatesDirectory();
    void viewServerCertificate();

private:
    void showPages(QWidget *settingsPage, QWidget *protocolPage, bool enabled);
    void enableBisFields(bool source, bool destination, bool tries, bool timeout);

    Ui::ConnectionSettingsDialog *ui;
};

#endif
