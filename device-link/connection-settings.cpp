/*
 * Stores one connection's settings as a named group of the default QSettings store, loads TLS keys
 * and certificates from files and folders, and runs the dialog that edits the record.
 * restoreFromSettings accepts the mode words or bare numbers, and saveToSettings writes a word
 * wherever the value has one. Every key or certificate file is read through readCapped, so no file
 * gives more than MaxFileSize bytes, and DER key data is first cut down by derSequence. The dialog
 * fills its widgets with setSettings, reads them back with getSettings, and loads each chosen TLS
 * file before it keeps the path.
 */
#include "connection-settings.h"
#include "ui_connection-settings.h"

#include "certinfo.h"
#include "dirsep.h"
#include "regularfile.h"

#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QMessageBox>
#include <QSettings>

// --- ConnectionSettings ------------------------------------------------------------

namespace {

// Indexed by the Mode values 0 to 3; the words are what the "Mode" key holds.
const char *const modeWords[] = { "Disabled", "Serial", "Client", "Server" };
// Indexed by BisMode; slot 0 is null, so BisNone has no word and is stored as a number.
const char *const bisModeWords[] = { nullptr, "Master", "Slave", "Trace" };

// Values outside 0..3 are written as plain numbers, for example 7 becomes "7".
QString modeText(int mode)
{
    return mode >= 0 && mode <= 3 ? QLatin1String(modeWords[mode]) : QString::number(mode);
}

// BisNone (0) and any value outside 1..3 come back as digits, for example 0 becomes "0".
QString bisModeText(int mode)
{
    return mode >= 1 && mode <= 3 ? QLatin1String(bisModeWords[mode]) : QString::number(mode);
}

// Skips null entries, so no text can match the empty slot of bisModeWords; -1 tells the caller to
// try reading a number instead.
int wordIndex(const QString &text, const char *const *words, int count)
{
    for (int i = 0; i < count; ++i)
        if (words[i] && text == QLatin1String(words[i]))
            return i;
    return -1;
}

// The DER element at the start of the data when it is a SEQUENCE of at
// most 64 KiB (an RSA key of 16384 bits takes under 10 KiB), else nothing.
// The library's DER reading takes time that grows with the square of the
// length, so megabytes of something else must never reach it.
QByteArray derSequence(const QByteArray &data)
{
    // 65536 bytes of content, not counting the tag and length bytes.
    const int limit = 65536;
    // Tag 0x30 is the only one accepted; anything shorter than a tag plus one length byte is
    // rejected.
    if (data.size() < 2 || quint8(data.at(0)) != 0x30)
        return QByteArray();
    // The short form: a length byte below 0x80 is the content length itself.
    int length = quint8(data.at(1));
    int header = 2;
    // Long form: the low seven bits count the length bytes that follow. For the bytes 30 82 01 0A,
    // count is 2, length is 0x010A = 266, header is 4, and 270 bytes are returned.
    if (length & 0x80) {
        const int count = length & 0x7F;
        // One to three length bytes only; 0x80 (the indefinite form) and four or more bytes are
        // refused, and so is a header that runs past the data.
        if (count < 1 || count > 3 || data.size() < 2 + count)
            return QByteArray();
        length = 0;
        for (int i = 0; i < count; ++i)
            length = length * 256 + quint8(data.at(2 + i));
        header += count;
    }
    // Anything after the element is dropped, and a length claiming more bytes than the data holds
    // returns empty.
    if (length > limit || header + length > data.size())
        return QByteArray();
    return data.left(header + length);
}

// On failure ok is false and the result is empty; callers test ok before they parse anything.
QByteArray readCapped(const QString &path, bool *ok)
{
    // A pipe could block; the read is capped whatever the size.
    QFile file(path);
    QString reason;
    *ok = Tools::openRegularFile(&file, -1, &reason);
    // The open failure reason is not passed on; callers only see a null key, a null certificate or
    // no entries.
    if (!*ok)
        return QByteArray();
    // Ask for what the file holds, not a whole buffer of the limit.
    const qint64 size = file.size();
    // A 1 KiB file reads 1024 bytes; a size of 0 or less asks for the full MaxFileSize (4194304
    // bytes), and larger files are cut off there.
    return file.read(size > 0 ? qMin(size, ConnectionSettings::MaxFileSize) : ConnectionSettings::MaxFileSize);
}

} // namespace

// Writes under group/ and group/SSL/; every field is written each time, so a later restore gives
// back the same values.
void ConnectionSettings::saveToSettings(const QString &group) const
{
    QSettings s;
    s.beginGroup(group);
    s.setValue("Mode", modeText(mode));
    s.setValue("BiSMode", bisModeText(bisMode));
    s.setValue("BiSEnabled", bisEnabled);
    // Any old BiSAddress key is removed; only the source and destination address keys are written.
    s.remove("BiSAddress");
    s.setValue("BiSSourceAddress", bisSourceAddress);
    s.setValue("BiSDestinationAddress", bisDestinationAddress);
    s.setValue("BiSTries", bisTries);
    s.setValue("BiSTimeout", bisTimeout);
    s.setValue("SerialPort", serialPort);
    s.setValue("SerialSpeed", serialSpeed);
    s.setValue("SerialHandshake", serialHandshake);
    s.setValue("ClientAddress", clientAddress);
    s.setValue("ClientPort", clientPort);
    s.setValue("ServerAddress", serverAddress);
    s.setValue("ServerPort", serverPort);
    // The TLS fields share a nested SSL group, which restoreFromSettings opens in the same way.
    s.beginGroup("SSL");
    s.setValue("Enabled", sslEnabled);
    s.setValue("PrivateKeyFile", privateKeyFile);
    s.setValue("LocalCertFile", localCertFile);
    s.setValue("CACertDir", caCertDir);
    s.setValue("PeerVerifyMode", peerVerifyMode);
    s.endGroup();
    s.endGroup();
}

// Missing keys fall back to the defaults given below, which do not always match the member
// initialisers: serialSpeed becomes 0 ("not set") rather than 115200.
void ConnectionSettings::restoreFromSettings(const QString &group)
{
    QSettings s;
    s.beginGroup(group);

    const QString modeValue = s.value("Mode").toString();
    // A word such as "Client" gives 2. Otherwise the value is read as a number, and only 1 to 3
    // are kept; an empty or unknown value becomes Disabled.
    mode = wordIndex(modeValue, modeWords, 4);
    if (mode < 0) {
        uint number = modeValue.toUInt();
        mode = number >= 1 && number <= 3 ? int(number) : Disabled;
    }
    const QString bisValue = s.value("BiSMode").toString();
    // Index 0 is never matched, so a stored "0" or an empty value goes through toUInt and becomes
    // 0 (BisNone).
    bisMode = wordIndex(bisValue, bisModeWords, 4);
    if (bisMode < 0)
        bisMode = int(bisValue.toUInt());

    bisEnabled = s.value("BiSEnabled", false).toBool();
    bisSourceAddress = s.value("BiSSourceAddress", -1).toInt();
    bisDestinationAddress = s.value("BiSDestinationAddress", -1).toInt();
    // Five tries and 1000 ms are the defaults when the keys are absent.
    bisTries = s.value("BiSTries", 5u).toUInt();
    bisTimeout = s.value("BiSTimeout", 1000u).toUInt();
    serialPort = s.value("SerialPort").toString();
    serialSpeed = s.value("SerialSpeed", 0u).toUInt();
    serialHandshake = int(s.value("SerialHandshake", 0u).toUInt());
    clientAddress = s.value("ClientAddress").toString();
    clientPort = s.value("ClientPort", 0u).toUInt();
    serverAddress = s.value("ServerAddress").toString();
    serverPort = s.value("ServerPort", 0u).toUInt();
    s.beginGroup("SSL");
    sslEnabled = s.value("Enabled", false).toBool();
    privateKeyFile = s.value("PrivateKeyFile").toString();
    localCertFile = s.value("LocalCertFile").toString();
    caCertDir = s.value("CACertDir").toString();
    // 2 is Verify, the strictest peer check.
    peerVerifyMode = int(s.value("PeerVerifyMode", 2u).toUInt());
    s.endGroup();
    s.endGroup();
}

// The PEM parse gets the whole capped data; the DER parse only gets a bounded SEQUENCE at its
// start, and gets nothing when derSequence refuses.
QSslKey ConnectionSettings::loadPrivateKey(const QString &path)
{
    bool ok;
    const QByteArray data = readCapped(path, &ok);
    if (!ok)
        return QSslKey();
    QSslKey key(data, QSsl::Rsa, QSsl::Pem);
    if (key.isNull()) {
        const QByteArray der = derSequence(data);
        if (!der.isEmpty())
            key = QSslKey(der, QSsl::Rsa, QSsl::Der);
    }
    return key;
}

QSslKey ConnectionSettings::loadPrivateKey() const
{
    // An empty path gives a null key without touching the file system.
    return privateKeyFile.isEmpty() ? QSslKey() : loadPrivateKey(privateKeyFile);
}

// PEM first, then DER on the same bytes; a null result means neither format parsed.
QSslCertificate ConnectionSettings::loadCertificate(const QString &path)
{
    bool ok;
    const QByteArray data = readCapped(path, &ok);
    if (!ok)
        return QSslCertificate();
    QSslCertificate certificate(data, QSsl::Pem);
    if (certificate.isNull())
        certificate = QSslCertificate(data, QSsl::Der);
    return certificate;
}

QSslCertificate ConnectionSettings::loadLocalCertificate() const
{
    return localCertFile.isEmpty() ? QSslCertificate() : loadCertificate(localCertFile);
}

// Returns every certificate found, possibly several from one PEM file; an empty list means nothing
// usable, which the dialog reports as an error.
QList<QSslCertificate> ConnectionSettings::loadCertificates(const QString &directory)
{
    // The folder is listed, not matched as a pattern, so that its own name
    // may hold characters such as "*" or "[".
    const QDir dir(Tools::ensureDirectorySeparator(directory));
    // *.crt appears twice, once for each encoding, because the extension does not tell PEM from
    // DER. Passes run in this order, and files within a pass run by name.
    const struct {
        const char *pattern;
        QSsl::EncodingFormat format;
    } passes[] = { { "*.crt", QSsl::Pem }, { "*.crt", QSsl::Der }, { "*.pem", QSsl::Pem }, { "*.der", QSsl::Der } };

    QList<QSslCertificate> certificates;
    for (const auto &pass : passes) {
        // Case-sensitive matching, so "CA.CRT" is not picked up; hidden files are included.
        const QStringList names = dir.entryList({ QLatin1String(pass.pattern) },
                                                QDir::Files | QDir::Hidden | QDir::CaseSensitive, QDir::Name);
        for (const QString &name : names) {
            bool ok;
            const QByteArray data = readCapped(dir.filePath(name), &ok);
            if (ok)
                certificates += QSslCertificate::fromData(data, pass.format);
        }
    }
    return certificates;
}

QList<QSslCertificate> ConnectionSettings::loadCACertificates() const
{
    return caCertDir.isEmpty() ? QList<QSslCertificate>() : loadCertificates(caCertDir);
}

// --- ConnectionSettingsDialog ------------------------------------------------------

ConnectionSettingsDialog::ConnectionSettingsDialog(QWidget *parent)
    : QDialog(parent), ui(new Ui::ConnectionSettingsDialog)
{
    // The combo items carry data values equal to the ConnectionSettings numbers, so findData and
    // currentData convert between them.
    ui->setupUi(this);
    // Data 0 to 2 is what serialHandshake holds.
    ui->m_cb_handshake->addItem(tr("None"), 0);
    ui->m_cb_handshake->addItem(tr("RTS/CTS"), 1);
    ui->m_cb_handshake->addItem(tr("Xon/Xoff"), 2);
    // Data 0 to 2 matches VerifyNone, VerifyOptional and Verify.
    ui->m_cb_client_verification->addItem(tr("None"), 0);
    ui->m_cb_client_verification->addItem(tr("Optional"), 1);
    ui->m_cb_client_verification->addItem(tr("Verify"), 2);

    // Only user clicks reach these slots; setSettings calls them directly because setChecked does
    // not emit clicked.
    connect(ui->m_rb_disabled, &QRadioButton::clicked, this, &ConnectionSettingsDialog::onModeDisabled);
    connect(ui->m_rb_serial, &QRadioButton::clicked, this, &ConnectionSettingsDialog::onModeSerial);
    connect(ui->m_rb_client, &QRadioButton::clicked, this, &ConnectionSettingsDialog::onModeClient);
    connect(ui->m_rb_server, &QRadioButton::clicked, this, &ConnectionSettingsDialog::onModeServer);
    connect(ui->m_grp_bis, &QGroupBox::clicked, this, &ConnectionSettingsDialog::onBisClicked);
    connect(ui->m_rb_bis_master, &QRadioButton::clicked, this, &ConnectionSettingsDialog::onBisMaster);
    connect(ui->m_rb_bis_slave, &QRadioButton::clicked, this, &ConnectionSettingsDialog::onBisSlave);
    connect(ui->m_rb_bis_trace, &QRadioButton::clicked, this, &ConnectionSettingsDialog::onBisTrace);
    connect(ui->m_pb_browse_private_key_file, &QPushButton::clicked, this,
            &ConnectionSettingsDialog::browsePrivateKeyFile);
    connect(ui->m_pb_browse_server_certificate_file, &QPushButton::clicked, this,
            &ConnectionSettingsDialog::browseServerCertificateFile);
    connect(ui->m_pb_browse_ca_certificates_directory, &QPushButton::clicked, this,
            &ConnectionSettingsDialog::browseCACertificatesDirectory);
    connect(ui->m_pb_view_server_certificate, &QPushButton::clicked, this,
            &ConnectionSettingsDialog::viewServerCertificate);
}

ConnectionSettingsDialog::~ConnectionSettingsDialog()
{
    delete ui;
}

// The settings and protocol stacks always switch together; Disabled also greys both out.
void ConnectionSettingsDialog::showPages(QWidget *settingsPage, QWidget *protocolPage, bool enabled)
{
    ui->m_stk_settings->setCurrentWidget(settingsPage);
    ui->m_stk_protocol->setCurrentWidget(protocolPage);
    ui->m_stk_settings->setEnabled(enabled);
    ui->m_stk_protocol->setEnabled(enabled);
}

void ConnectionSettingsDialog::onModeDisabled()
{
    showPages(ui->m_pg_disabled, ui->m_pg_protocol_blank, false);
}

void ConnectionSettingsDialog::onModeSerial()
{
    showPages(ui->m_pg_serial, ui->m_pg_protocol_bis, true);
}

void ConnectionSettingsDialog::onModeClient()
{
    showPages(ui->m_pg_client, ui->m_pg_protocol_ssl, true);
}

void ConnectionSettingsDialog::onModeServer()
{
    showPages(ui->m_pg_server, ui->m_pg_protocol_ssl, true);
}

void ConnectionSettingsDialog::onBisClicked()
{
}

// Each BiS mode enables only the spin boxes it uses, matching the address comments on the record.
void ConnectionSettingsDialog::enableBisFields(bool source, bool destination, bool tries, bool timeout)
{
    ui->m_sb_bis_src_address->setEnabled(source);
    ui->m_sb_bis_dst_address->setEnabled(destination);
    ui->m_sb_bis_tries->setEnabled(tries);
    ui->m_sb_bis_timeout->setEnabled(timeout);
}

void ConnectionSettingsDialog::onBisMaster()
{
    enableBisFields(false, true, true, true);
}

void ConnectionSettingsDialog::onBisSlave()
{
    enableBisFields(true, false, false, false);
}

void ConnectionSettingsDialog::onBisTrace()
{
    enableBisFields(true, true, false, false);
}

// Fills every widget from the record. A mode outside 0..3 leaves the mode buttons and pages as
// they are.
void ConnectionSettingsDialog::setSettings(const ConnectionSettings &settings)
{
    QRadioButton *const modeButtons[] = { ui->m_rb_disabled, ui->m_rb_serial, ui->m_rb_client, ui->m_rb_server };
    void (ConnectionSettingsDialog::*const modeSlots[])() = {
        &ConnectionSettingsDialog::onModeDisabled, &ConnectionSettingsDialog::onModeSerial,
        &ConnectionSettingsDialog::onModeClient, &ConnectionSettingsDialog::onModeServer
    };
    // The slot is called by hand so the pages follow the button, since setChecked emits no
    // clicked.
    if (settings.mode >= 0 && settings.mode <= 3) {
        modeButtons[settings.mode]->setChecked(true);
        (this->*modeSlots[settings.mode])();
    }

    ui->m_grp_bis->setChecked(settings.bisEnabled);
    QRadioButton *const bisButtons[] = { ui->m_rb_bis_master, ui->m_rb_bis_slave, ui->m_rb_bis_trace };
    void (ConnectionSettingsDialog::*const bisSlots[])() = {
        &ConnectionSettingsDialog::onBisMaster, &ConnectionSettingsDialog::onBisSlave,
        &ConnectionSettingsDialog::onBisTrace
    };
    // bisMode 1 to 3 maps to array index 0 to 2.
    if (settings.bisMode >= 1 && settings.bisMode <= 3) {
        bisButtons[settings.bisMode - 1]->setChecked(true);
        (this->*bisSlots[settings.bisMode - 1])();
    } else if (settings.bisMode == ConnectionSettings::BisNone) {
        // Auto-exclusive radio buttons cannot all be unchecked, so exclusivity is switched off
        // around each setChecked(false).
        for (QRadioButton *button : bisButtons) {
            button->setAutoExclusive(false);
            button->setChecked(false);
            button->setAutoExclusive(true);
        }
    }

    ui->m_sb_bis_src_address->setValue(settings.bisSourceAddress);
    ui->m_sb_bis_dst_address->setValue(settings.bisDestinationAddress);
    // Tries above 25 are shown as 25.
    ui->m_sb_bis_tries->setValue(int(qMin(settings.bisTries, 25u)));
    // Milliseconds shown as seconds: 1500 ms appears as 1.5.
    ui->m_sb_bis_timeout->setValue(settings.bisTimeout / 1000.0);

    // An empty port or a speed of 0 leaves the widget's current choice alone.
    if (!settings.serialPort.isEmpty())
        ui->m_spw_port->setPort(settings.serialPort);
    if (settings.serialSpeed != 0)
        ui->m_cb_speed->setEditText(QString::number(settings.serialSpeed));
    // An unknown handshake value falls back to the first item, "None".
    int handshake = ui->m_cb_handshake->findData(settings.serialHandshake);
    ui->m_cb_handshake->setCurrentIndex(handshake >= 0 ? handshake : 0);

    ui->m_le_client_address->setText(settings.clientAddress);
    ui->m_sb_client_port->setValue(int(qMin(settings.clientPort, 65535u)));
    ui->m_le_server_address->setText(settings.serverAddress);
    ui->m_sb_server_port->setValue(int(qMin(settings.serverPort, 65535u)));

    ui->m_grp_ssl->setChecked(settings.sslEnabled);
    ui->m_le_private_key_file->setText(settings.privateKeyFile);
    ui->m_le_server_certificate_file->setText(settings.localCertFile);
    ui->m_le_ca_certificates_directory->setText(settings.caCertDir);
    ui->m_cb_client_verification->setCurrentIndex(ui->m_cb_client_verification->findData(settings.peerVerifyMode));
}

// Every check comes before the first write, so a false return leaves the record unchanged.
bool ConnectionSettingsDialog::getSettings(ConnectionSettings *settings)
{
    // With no mode button checked the result is Disabled.
    int mode = ConnectionSettings::Disabled;
    if (ui->m_rb_serial->isChecked())
        mode = ConnectionSettings::Serial;
    else if (ui->m_rb_client->isChecked())
        mode = ConnectionSettings::TcpClient;
    else if (ui->m_rb_server->isChecked())
        mode = ConnectionSettings::TcpServer;

    bool speedOk = false;
    // Base 10 only: "9600" parses; "", "abc" or "0" do not.
    unsigned speed = ui->m_cb_speed->currentText().toUInt(&speedOk, 10);
    if (!speedOk || speed == 0) {
        if (mode == ConnectionSettings::Serial)
            return false;
        // Outside serial mode a bad speed is not an error, and the record's own speed is kept.
        speed = settings->serialSpeed;
    }

    settings->mode = mode;
    settings->bisEnabled = ui->m_grp_bis->isChecked();
    // With no BiS button checked, bisMode keeps its previous value.
    if (ui->m_rb_bis_master->isChecked())
        settings->bisMode = ConnectionSettings::BisMaster;
    else if (ui->m_rb_bis_slave->isChecked())
        settings->bisMode = ConnectionSettings::BisSlave;
    else if (ui->m_rb_bis_trace->isChecked())
        settings->bisMode = ConnectionSettings::BisTrace;
    settings->bisSourceAddress = ui->m_sb_bis_src_address->value();
    settings->bisDestinationAddress = ui->m_sb_bis_dst_address->value();
    settings->bisTries = unsigned(ui->m_sb_bis_tries->value());
    // The box shows tenths of seconds: round, so that 4.1 s is 4100 ms.
    settings->bisTimeout = unsigned(qRound64(ui->m_sb_bis_timeout->value() * 1000.0));

    settings->serialPort = ui->m_spw_port->port();
    settings->serialSpeed = speed;
    settings->serialHandshake = ui->m_cb_handshake->currentData().toInt();

    settings->clientAddress = ui->m_le_client_address->text();
    settings->clientPort = unsigned(ui->m_sb_client_port->value());
    // "any" in any case, or text equal to the placeholder, is stored empty, which the connection
    // treats as any IPv4 address.
    QString listen = ui->m_le_server_address->text();
    if (listen.compare(QLatin1String("any"), Qt::CaseInsensitive) == 0
        || listen.compare(ui->m_le_server_address->placeholderText(), Qt::CaseInsensitive) == 0)
        listen.clear();
    settings->serverAddress = listen;
    settings->serverPort = unsigned(ui->m_sb_server_port->value());

    settings->sslEnabled = ui->m_grp_ssl->isChecked();
    settings->privateKeyFile = ui->m_le_private_key_file->text();
    settings->localCertFile = ui->m_le_server_certificate_file->text();
    settings->caCertDir = ui->m_le_ca_certificates_directory->text();
    // With no item selected, peerVerifyMode keeps its previous value.
    if (ui->m_cb_client_verification->currentIndex() >= 0)
        settings->peerVerifyMode = ui->m_cb_client_verification->currentData().toInt();
    return true;
}

void ConnectionSettingsDialog::accept()
{
    // The form is only checked here, against a throwaway record; a serial link without a usable
    // speed keeps the dialog open.
    ConnectionSettings scratch;
    if (getSettings(&scratch))
        QDialog::accept();
}

// Virtual so the choice of a file or folder can be replaced; an empty result means cancelled.
QString ConnectionSettingsDialog::chooseFile(const QString &caption, const QString &start)
{
    return QFileDialog::getOpenFileName(this, caption, start);
}

QString ConnectionSettingsDialog::chooseDirectory(const QString &caption, const QString &start)
{
    return QFileDialog::getExistingDirectory(this, caption, start, QFileDialog::ShowDirsOnly);
}

// The chosen file must load as a key before its path replaces the field; on failure the field
// keeps its old text.
void ConnectionSettingsDialog::browsePrivateKeyFile()
{
    const QString caption = tr("Chose Private Key File");
    const QString path = chooseFile(caption, ui->m_le_private_key_file->text());
    if (path.isEmpty())
        return;
    if (ConnectionSettings::loadPrivateKey(path).isNull())
        QMessageBox::warning(this, caption, tr("Cannot load private key file."), QMessageBox::Ok);
    else
        ui->m_le_private_key_file->setText(path);
}

void ConnectionSettingsDialog::browseServerCertificateFile()
{
    const QString caption = tr("Chose Server Certificate File");
    const QString path = chooseFile(caption, ui->m_le_server_certificate_file->text());
    if (path.isEmpty())
        return;
    if (ConnectionSettings::loadCertificate(path).isNull())
        QMessageBox::warning(this, caption, tr("Cannot load certificate file."), QMessageBox::Ok);
    else
        ui->m_le_server_certificate_file->setText(path);
}

void ConnectionSettingsDialog::browseCACertificatesDirectory()
{
    const QString caption = tr("Chose CA Certificates Directory");
    const QString path = chooseDirectory(caption, ui->m_le_ca_certificates_directory->text());
    if (path.isEmpty())
        return;
    // A folder is refused when no certificate in it loads.
    if (ConnectionSettings::loadCertificates(path).isEmpty())
        QMessageBox::warning(this, caption, tr("Cannot find any CA certificate file."), QMessageBox::Ok);
    else
        ui->m_le_ca_certificates_directory->setText(path);
}

// The view opens when either the server certificate or at least one CA certificate loads;
// otherwise only the warning is shown.
void ConnectionSettingsDialog::viewServerCertificate()
{
    const QString title = tr("Server Certificate");
    QStringList problems;

    const QString certificateFile = ui->m_le_server_certificate_file->text();
    const QSslCertificate certificate =
        certificateFile.isEmpty() ? QSslCertificate() : ConnectionSettings::loadCertificate(certificateFile);
    bool usable = !certificate.isNull();
    if (!usable)
        problems << tr("Cannot load certificate file.");

    QList<QSslCertificate> authorities;
    const QString caDirectory = ui->m_le_ca_certificates_directory->text();
    // An empty CA field is no problem, but a named folder without certificates is.
    if (!caDirectory.isEmpty()) {
        authorities = ConnectionSettings::loadCertificates(caDirectory);
        if (!authorities.isEmpty())
            usable = true;
        else
            problems << tr("Cannot find any CA certificate file.");
    }
    if (!usable)
        problems << tr("Nothing to display.");

    // Problems are shown even when the view then opens, for example when the certificate failed
    // but CA certificates loaded.
    if (!problems.isEmpty())
        QMessageBox::warning(this, title, problems.join(QLatin1Char('\n')), QMessageBox::Ok);
    if (!usable)
        return;

    CertificateDialog *view = new CertificateDialog(this);
    view->setWindowTitle(title);
    view->setWindowIcon(windowIcon());
    view->setCertificate(certificate, tr("This machine (Server certificate)"), tr("Server certificate"));
    view->setCertificates(authorities, tr("Server CA list"));
    // The view is parented to this dialog and is deleted when it closes.
    view->setAttribute(Qt::WA_DeleteOnClose);
    view->show();
}
