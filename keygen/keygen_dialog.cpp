/*
 * Drives openssl from a form to make keys, signing requests and certificates. The form is restored
 * from QSettings when the dialog opens. Companion file names are derived from each private key
 * name, and the chosen mode enables only the groups it uses. Generate validates the form into a
 * list of errors, saves the settings, asks before overwriting, moves existing outputs aside and
 * starts one openssl process at a time; the process's merged output is split into lines for the
 * log window. When the process ends or fails to start, endRun keeps the new files on success or
 * puts the old ones back, and then frees the process.
 */
#include "keygen_dialog.h"
#include "keygen_log_dialog.h"
#include "keygen_program.h"
#include "keygen_tools.h"
#include "ui_keygen_dialog.h"

#include "docpath.h"
#include "escaped.h"
#include "savefile.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>
#include <QSettings>

namespace {

// All form values live under this QSettings group. They are read in readSettings and written only
// after a run passes validation.
const char SettingsGroup[] = "Keygen";
const int DefaultKeySize = 2048;

// A name typed in the form, made absolute against the current folder, so that
// the checks, the removal and openssl (which runs in the home folder) all
// mean the same file, and no name can be read as an option.
QString absoluteName(const QString &text)
{
    // An empty name stays empty, so validation still sees it as missing rather than as the current
    // folder.
    if (text.isEmpty())
        return text;
    return QDir::current().absoluteFilePath(QDir::fromNativeSeparators(text));
}

// These are the modes whose run needs the key file names checked in doGenerateKey.
bool isKeyMode(int mode)
{
    return mode == Keygen::SelfSigned || mode == Keygen::SigningRequest || mode == Keygen::SignRequest;
}

// These are the modes whose run needs the CA file names; modeChanged enables the CA group for the
// same modes.
bool isCAMode(int mode)
{
    return mode == Keygen::Authority || mode == Keygen::SignRequest;
}

} // namespace

KeygenDialog::KeygenDialog(QWidget *parent)
    : QDialog(parent)
    , ui(new Ui_KeygenDialog)
{
    ui->setupUi(this);
    // Settings are read before the connections below, so filling the fields fires no handlers.
    // modeChanged then derives the companion names and enables the groups once by hand.
    readSettings();
    modeChanged();

    connect(ui->m_pb_generate, &QPushButton::clicked, this, &KeygenDialog::generateKey);
    connect(ui->m_pb_browse_key_private_file, &QPushButton::clicked, this, &KeygenDialog::browseKeyPrivateFile);
    connect(ui->m_pb_browse_ca_private_file, &QPushButton::clicked, this, &KeygenDialog::browseCAPrivateFile);
    connect(ui->m_le_key_private_file, &QLineEdit::textChanged, this, &KeygenDialog::keyPrivateFileChanged);
    connect(ui->m_le_ca_private_file, &QLineEdit::textChanged, this, &KeygenDialog::caPrivateFileChanged);
    connect(ui->m_cb_mode, QOverload<int>::of(&QComboBox::currentIndexChanged), this, &KeygenDialog::modeChanged);
}

KeygenDialog::~KeygenDialog()
{
    // Closing during a run ends openssl and puts the old files back.
    if (m_process) {
        // Disconnecting first stops the kill from reaching processDone or processError, so the
        // cleanup runs once, here.
        m_process->disconnect(this);
        m_process->kill();
        m_process->waitForFinished(5000);
        delete m_process;
        m_outputs.restore();
    }
    delete ui;
}

void KeygenDialog::readSettings()
{
    QSettings settings;
    settings.beginGroup(QLatin1String(SettingsGroup));
    ui->m_le_key_private_file->setText(QDir::toNativeSeparators(settings.value("KeyPrivateFile").toString()));
    ui->m_le_ca_private_file->setText(QDir::toNativeSeparators(settings.value("CAPrivateFile").toString()));
    ui->m_le_sO->setText(settings.value("sO").toString());
    ui->m_le_sCN->setText(settings.value("sCN").toString());
    ui->m_le_sOU->setText(settings.value("sOU").toString());
    ui->m_le_sL->setText(settings.value("sL").toString());
    ui->m_le_sC->setText(settings.value("sC").toString());
    ui->m_le_sST->setText(settings.value("sST").toString());
    ui->m_sb_expiry_years->setValue(settings.value("ExpiryYears", 10).toInt());
    ui->m_sb_expiry_days->setValue(settings.value("ExpiryDays", 0).toInt());

    const int mode = settings.value("Mode", 0).toInt();
    // A stored mode outside 0 to ModeCount - 1 leaves no mode selected, which doGenerateKey then
    // reports.
    ui->m_cb_mode->setCurrentIndex(mode >= 0 && mode < Keygen::ModeCount ? mode : -1);

    bool ok = false;
    // The stored size is matched against the leading number of each combo entry; for 2048, the
    // entry whose text starts with 2048 is chosen. With no match, or a value that does not read as
    // a number, the combo keeps its current entry.
    const uint bits = settings.value("KeySize", DefaultKeySize).toUInt(&ok);
    for (int i = 0; ok && i < ui->m_cb_key_size->count(); ++i) {
        if (uint(Keygen::leadingNumber(ui->m_cb_key_size->itemText(i))) == bits) {
            ui->m_cb_key_size->setCurrentIndex(i);
            break;
        }
    }
}

void KeygenDialog::print(const QString &html)
{
    if (!m_log) {
        m_log = new KeygenLogDialog(this);
        m_log->setAttribute(Qt::WA_DeleteOnClose);
        m_log->show();
    }
    m_log->print(html);
}

// --- form -------------------------------------------------------------------

static void deriveCompanions(const QLineEdit *privateFile, QLineEdit *publicFile, QLineEdit *secondFile,
                             const char *secondSuffix)
{
    // Both companions are derived from the private key's path by Keygen::companionName: the public
    // one with crt, the second one with the given suffix.
    const QString path = QDir::fromNativeSeparators(privateFile->text());
    publicFile->setText(QDir::toNativeSeparators(Keygen::companionName(path, QStringLiteral("crt"))));
    secondFile->setText(QDir::toNativeSeparators(Keygen::companionName(path, QLatin1String(secondSuffix))));
}

void KeygenDialog::keyPrivateFileChanged()
{
    deriveCompanions(ui->m_le_key_private_file, ui->m_le_key_public_file, ui->m_le_key_request_file, "csr");
}

void KeygenDialog::caPrivateFileChanged()
{
    // For the CA, the second companion is the serial counter file with suffix srl, where the key's
    // second companion is the csr request.
    deriveCompanions(ui->m_le_ca_private_file, ui->m_le_ca_public_file, ui->m_le_ca_serial_file, "srl");
}

void KeygenDialog::browseKeyPrivateFile()
{
    browsePrivateFile(ui->m_le_key_private_file);
}

void KeygenDialog::browseCAPrivateFile()
{
    browsePrivateFile(ui->m_le_ca_private_file);
}

void KeygenDialog::browsePrivateFile(QLineEdit *field)
{
    QString start = QDir::fromNativeSeparators(field->text());
    if (start.isEmpty())
        start = Tools::documentsPath();
    // An existing key is a fine choice (the CA key of mode 3); overwriting is
    // asked about when Generate runs.
    QString name = QFileDialog::getSaveFileName(this, tr("Chose Private Key File"), start,
                                                tr("Private Key Files (*.key)"), nullptr,
                                                QFileDialog::DontConfirmOverwrite);
    if (name.isEmpty())
        return;
    // The suffix is compared case-insensitively, so a.KEY stays as it is while a.pem becomes
    // a.pem.key.
    if (Keygen::fileSuffix(name).toLower() != QLatin1String("key"))
        name += QLatin1String(".key");
    field->setText(QDir::toNativeSeparators(name));
}

void KeygenDialog::modeChanged()
{
    keyPrivateFileChanged();
    caPrivateFileChanged();
    const int mode = ui->m_cb_mode->currentIndex();
    // Every mode except Authority uses the key files. Within that group, the request and public
    // file fields are enabled per mode below.
    ui->m_grp_key_files->setEnabled(mode != Keygen::Authority);
    ui->m_grp_ca_files->setEnabled(isCAMode(mode));
    const bool request = mode == Keygen::SigningRequest || mode == Keygen::SignRequest;
    ui->m_lbl_key_request_file->setEnabled(request);
    ui->m_le_key_request_file->setEnabled(request);
    const bool publicKey = mode == Keygen::SelfSigned || mode == Keygen::SignRequest;
    ui->m_lbl_key_public_file->setEnabled(publicKey);
    ui->m_le_key_public_file->setEnabled(publicKey);
    ui->m_grp_subject->setEnabled(true);
    ui->m_grp_general->setEnabled(true);
}

// --- a run ------------------------------------------------------------------

void KeygenDialog::generateKey()
{
    // An empty list means either a started run or a stop the user chose at the overwrite prompt.
    // Only real errors reach the warning box.
    const QStringList errors = doGenerateKey();
    if (!errors.isEmpty()) {
        QMessageBox::warning(this, windowTitle(),
                             tr("Could not generate a key.\n\n") + errors.join(QLatin1Char('\n')),
                             QMessageBox::Ok);
    }
}

QStringList KeygenDialog::doGenerateKey()
{
    QStringList errors;
    if (m_process)
        errors << tr("Another key generation is still running.");

    const int mode = ui->m_cb_mode->currentIndex();
    Keygen::Files files;
    files.keyPrivate = absoluteName(ui->m_le_key_private_file->text());
    files.keyPublic = absoluteName(ui->m_le_key_public_file->text());
    files.keyRequest = absoluteName(ui->m_le_key_request_file->text());
    files.caPrivate = absoluteName(ui->m_le_ca_private_file->text());
    files.caPublic = absoluteName(ui->m_le_ca_public_file->text());
    files.caSerial = absoluteName(ui->m_le_ca_serial_file->text());
    Keygen::Subject subject;
    subject.commonName = ui->m_le_sCN->text();
    subject.organization = ui->m_le_sO->text();
    subject.organizationalUnit = ui->m_le_sOU->text();
    subject.locality = ui->m_le_sL->text();
    subject.country = ui->m_le_sC->text();
    subject.state = ui->m_le_sST->text();
    const int years = ui->m_sb_expiry_years->value();
    const int days = ui->m_sb_expiry_days->value();
    // The key size is the number at the start of the combo text; anything up to 255 is rejected
    // below.
    const int bits = Keygen::leadingNumber(ui->m_cb_key_size->currentText());

    if (mode < 0 || mode >= Keygen::ModeCount)
        errors << tr("Please select a mode.");
    if (isKeyMode(mode)) {
        if (files.keyPrivate.isEmpty())
            errors << tr("Please select a private key file name.");
        if (files.keyPublic.isEmpty())
            errors << tr("Unable to determine public key file name.");
        if ((mode == Keygen::SigningRequest || mode == Keygen::SignRequest) && files.keyRequest.isEmpty())
            errors << tr("Unable to determine request key file name.");
    }
    if (isCAMode(mode)) {
        if (files.caPrivate.isEmpty())
            errors << tr("Please select a CA private key file name.");
        if (files.caPublic.isEmpty())
            errors << tr("Unable to determine CA public key file name.");
        if (files.caSerial.isEmpty())
            errors << tr("Unable to determine CA serial number counter file name.");
    }
    QString subjectText;
    // SignRequest builds no subject text, so an empty subject is accepted for it and subjectText
    // stays empty.
    if (mode != Keygen::SignRequest) {
        if (subject.isEmpty())
            errors << tr("Subject information is empty. Please specify at least a Common Name.");
        else
            subjectText = Keygen::subjectText(subject);
    }
    // Years and days together must give a positive time: 0 years and 0 days fails, while 0 years
    // and 30 days passes.
    if (years < 0 || days < 0 || (years == 0 && days == 0))
        errors << tr("Expiry time out of range.");
    if (bits <= 255)
        errors << tr("Key size out of range.");
    // One file in two roles would be overwritten by the run itself: a key
    // named like its certificate, or mode 3's key group named like its CA.
    QStringList seen;
    // Comparing cleaned paths catches names that differ only in spelling, such as /a/./b.key and
    // /a/b.key. Empty names are skipped because the checks above already cover the required ones.
    for (const QString &file : Keygen::usedFiles(mode, files)) {
        const QString clean = QDir::cleanPath(file);
        if (file.isEmpty())
            continue;
        if (seen.contains(clean))
            errors << tr("The file %1 is named twice.").arg(QDir::toNativeSeparators(file));
        seen << clean;
    }
    if (!errors.isEmpty())
        return errors;

    QSettings settings;
    settings.beginGroup(QLatin1String(SettingsGroup));
    settings.setValue("KeyPrivateFile", QDir::fromNativeSeparators(ui->m_le_key_private_file->text()));
    settings.setValue("CAPrivateFile", QDir::fromNativeSeparators(ui->m_le_ca_private_file->text()));
    settings.setValue("sO", subject.organization);
    settings.setValue("sCN", subject.commonName);
    settings.setValue("sOU", subject.organizationalUnit);
    settings.setValue("sL", subject.locality);
    settings.setValue("sC", subject.country);
    settings.setValue("sST", subject.state);
    settings.setValue("ExpiryDays", days);
    settings.setValue("ExpiryYears", years);
    settings.setValue("KeySize", uint(bits));
    settings.setValue("Mode", mode);
    settings.endGroup();

    // The overwrite prompt lists the bare file names of outputs that already exist. Choosing No
    // returns an empty list, so no warning follows.
    const QStringList outputs = Keygen::outputFiles(mode, files);
    QStringList existing;
    for (const QString &file : outputs) {
        const QFileInfo info(file);
        if (info.exists())
            existing << info.fileName();
    }
    if (!existing.isEmpty()) {
        const auto answer = QMessageBox::warning(
            this, windowTitle(), tr("Please confirm overwrite:") + QLatin1Char('\n') + existing.join(QLatin1Char('\n')),
            QMessageBox::Yes | QMessageBox::No, QMessageBox::Yes);
        if (answer != QMessageBox::Yes)
            return {};
    }

    // Existing outputs are moved aside before openssl runs, so endRun can restore them on failure.
    // If the move fails, nothing is started.
    const QString asideError = m_outputs.moveAside(outputs);
    if (!asideError.isEmpty())
        return { asideError };
    if (mode == Keygen::Authority)
        SaveFile::write(files.caSerial, QByteArrayLiteral("0000\n"));

    // The command line is echoed to the log, escaped as HTML. This print also creates the log
    // window that the next line relies on.
    const QStringList arguments = Keygen::arguments(mode, files, Keygen::validityDays(years, days), subjectText, bits);
    print(QLatin1String("<p style=\"font: 7pt;\">")
          + Tools::escaped(QLatin1String("openssl ") + arguments.join(QLatin1Char(' '))) + QLatin1String("</p>\n"));
    // The window of an earlier run closes by its button only once this one ends.
    m_log->enableCloseButton(false);

    // Discards any partial line left by an earlier run, so its tail is not joined to this run's
    // first line.
    m_splitter.takePending();
    auto *process = new QProcess(this);
    m_process = process;
    process->setProcessChannelMode(QProcess::MergedChannels);
    process->setReadChannel(QProcess::StandardOutput);
    // Because every file name is absolute, using the home folder as the working directory changes
    // none of them.
    process->setWorkingDirectory(QDir::homePath());
    connect(process, QOverload<int, QProcess::ExitStatus>::of(&QProcess::finished), this, &KeygenDialog::processDone);
    connect(process, &QProcess::errorOccurred, this, &KeygenDialog::processError);
    connect(process, &QProcess::readyReadStandardOutput, this, &KeygenDialog::processDataReady);
    process->start(Keygen::program(), arguments);
    return {};
}

void KeygenDialog::printLines(const QStringList &lines)
{
    for (const QString &line : lines)
        print(QLatin1String("<p>") + Tools::escaped(line) + QLatin1String("</p>\n"));
}

void KeygenDialog::processDataReady()
{
    char buffer[1024];
    // Reads in 1 KiB pieces until nothing is left. The splitter returns only complete lines and
    // holds the rest for the next call.
    while (m_process && m_process->bytesAvailable() > 0) {
        const qint64 n = m_process->read(buffer, sizeof buffer);
        if (n <= 0)
            break;
        printLines(m_splitter.feed(buffer, n));
    }
}

void KeygenDialog::printOutcome(const char *colour, const QString &text)
{
    print(QLatin1String("<br/><p style=\"color: ") + QLatin1String(colour)
          + QLatin1String("; font: 14pt; font-weight: bold;\">") + text + QLatin1String("</p><br/>\n"));
}

void KeygenDialog::processDone(int exitCode, QProcess::ExitStatus status)
{
    // Once processError's endRun has cleared m_process, a later finished signal does nothing.
    if (!m_process)
        return;
    // Output still buffered when the process ends is read first, and then the unterminated last
    // line is printed on its own.
    processDataReady();
    const QString last = m_splitter.takePending();
    if (!last.isEmpty())
        printLines({ last });

    // Only a normal exit with code 0 counts as success; a crash is reported as such whatever exit
    // code comes with it.
    const bool success = status == QProcess::NormalExit && exitCode == 0;
    if (status != QProcess::NormalExit)
        printOutcome("#800000", tr("Killed/Crashed"));
    else if (exitCode != 0)
        printOutcome("#800000", tr("Unsuccessful exit"));
    else
        printOutcome("#008000", tr("*** Done ***"));
    endRun(success);
}

void KeygenDialog::processError(QProcess::ProcessError error)
{
    // Only a failed start ends the run here. Other errors, such as a crash, are followed by
    // finished, which processDone handles.
    if (error == QProcess::FailedToStart && m_process) {
        printOutcome("#800000", tr("Failed to start"));
        endRun(false);
    }
    if (m_log)
        m_log->enableCloseButton(true);
}

void KeygenDialog::endRun(bool success)
{
    // Success keeps the new outputs; any other end puts back the files that moveAside set aside.
    if (success)
        m_outputs.keep();
    else
        m_outputs.restore();
    if (m_log)
        m_log->enableCloseButton(true);
    m_process->deleteLater();
    // Clearing m_process lets the next Generate start and turns late signals from this process
    // into no-ops.
    m_process = nullptr;
}
