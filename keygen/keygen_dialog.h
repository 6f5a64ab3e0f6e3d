#ifndef VZ_KEYGEN_DIALOG_H
#define VZ_KEYGEN_DIALOG_H

#include "keygen_line_splitter.h"
#include "keygen_output_files.h"

#include <QDialog>
#include <QPointer>
#include <QProcess>
#include <QStringList>

class KeygenLogDialog;
class QLineEdit;
class Ui_KeygenDialog;

// kzmgr's "SSL Key Generator": makes test RSA keys without a pass phrase,
// signing requests, self-signed certificates, a small certificate authority
// and certificates signed by it, by running the openssl program once per
// Generate. The form is remembered in the settings group "Keygen"; each run
// is shown in a log window.
class KeygenDialog : public QDialog
{
    Q_OBJECT

public:
    explicit KeygenDialog(QWidget *parent = nullptr);
    ~KeygenDialog() override;

    // Appends a paragraph to the log window, opening one when none is open.
    void print(const QString &html);

    // Checks the form, saves it, asks before overwriting and starts openssl.
    // Returns the problems of the form; empty when openssl was started or
    // the user declined to overwrite.
    QStringList doGenerateKey();

private slots:
    void browseKeyPrivateFile();
    void browseCAPrivateFile();
    void generateKey();
    void processDone(int exitCode, QProcess::ExitStatus status);
    void processError(QProcess::ProcessError error);
    void processDataReady();
    void keyPrivateFileChanged();
    void caPrivateFileChanged();
    void modeChanged();

private:
    void readSettings();
    void browsePrivateFile(QLineEdit *field);
    void printLines(const QStringList &lines);
    void printOutcome(const char *colour, const QString &text);
    void endRun(bool success);

    Ui_KeygenDialog *ui;
    QPointer<QProcess> m_process;
    KeygenLineSplitter m_splitter;
    KeygenOutputFiles m_outputs;
    QPointer<KeygenLogDialog> m_log;
};

#endif
