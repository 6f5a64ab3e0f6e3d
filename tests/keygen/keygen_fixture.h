#ifndef VZ_KEYGEN_FIXTURE_H
#define VZ_KEYGEN_FIXTURE_H

// What the key generator's tests share: a working folder of their own, the
// form's widgets by object name, answers to modal boxes, the log window's
// paragraphs and stand-ins for openssl.

#include "dialog_answers.h"
#include "keygen_dialog.h"
#include "keygen_log_dialog.h"
#include "keygen_program.h"
#include "keygen_tools.h"

#include <QApplication>
#include <QComboBox>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLineEdit>
#include <QMessageBox>
#include <QProcess>
#include <QPushButton>
#include <QSettings>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTextBlock>
#include <QTextEdit>
#include <QTimer>
#include <QtTest>

#include <functional>
#include <memory>

namespace KeygenTest {

// kzmgr's settings store, emptied of the generator's group.
inline void useManagerSettings()
{
    QCoreApplication::setOrganizationName(QStringLiteral("Morvane"));
    QCoreApplication::setApplicationName(QStringLiteral("VantrelManager"));
    QSettings().remove(QStringLiteral("Keygen"));
}

// A fresh temporary folder that is also the current folder while it lives.
class Workspace
{
public:
    Workspace()
        : dir(qEnvironmentVariable("VZ_TEST_TMP", QDir::tempPath()) + QStringLiteral("/keygen-XXXXXX"))
        , previous(QDir::currentPath())
    {
        QDir::setCurrent(dir.path());
    }
    ~Workspace() { QDir::setCurrent(previous); }

    QString path(const QString &name) const { return dir.path() + QLatin1Char('/') + name; }
    bool isValid() const { return dir.isValid(); }

    // The names in the folder, hidden ones too (a moved-aside file is hidden).
    QStringList entries(const QString &folder = QString()) const
    {
        QDir d(folder.isEmpty() ? dir.path() : path(folder));
        return d.entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
    }

    // A stand-in for openssl: a shell script with `body`.
    QString script(const QString &name, const QByteArray &body) const
    {
        const QString file = path(name);
        QFile f(file);
        if (!f.open(QIODevice::WriteOnly))
            return QString();
        f.write("#!/bin/sh\n" + body);
        f.close();
        f.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        return file;
    }

private:
    QTemporaryDir dir;
    QString previous;
};

inline QByteArray readAll(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

inline bool writeAll(const QString &path, const QByteArray &data)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(data) == data.size();
}

template <class T>
T *widget(const QWidget &dialog, const char *name)
{
    T *w = dialog.findChild<T *>(QLatin1String(name));
    if (!w)
        qWarning("no widget %s", name);
    return w;
}

inline QLineEdit *edit(const QWidget &d, const char *name) { return widget<QLineEdit>(d, name); }
inline QComboBox *combo(const QWidget &d, const char *name) { return widget<QComboBox>(d, name); }
inline QSpinBox *spin(const QWidget &d, const char *name) { return widget<QSpinBox>(d, name); }

// Fills the parts of the form that most runs need.
inline void fillForm(KeygenDialog &d, int mode, const QString &keyFile, const QString &caFile,
                     const QString &commonName = QStringLiteral("Test"))
{
    combo(d, "m_cb_mode")->setCurrentIndex(mode);
    edit(d, "m_le_key_private_file")->setText(keyFile);
    edit(d, "m_le_ca_private_file")->setText(caFile);
    for (const char *name : { "m_le_sO", "m_le_sOU", "m_le_sL", "m_le_sC", "m_le_sST" })
        edit(d, name)->clear();
    edit(d, "m_le_sCN")->setText(commonName);
    spin(d, "m_sb_expiry_years")->setValue(0);
    spin(d, "m_sb_expiry_days")->setValue(30);
    combo(d, "m_cb_key_size")->setCurrentText(QStringLiteral("2048 bits"));
}

// How long a test waits for a message box or file dialog to show.
const int ModalWaitMs = 10000;

// True once no openssl run is active any more (within `timeoutMs`).
inline bool waitForIdle(KeygenDialog &d, int timeoutMs = 60000)
{
    QDeadlineTimer deadline(timeoutMs);
    while (d.findChild<QProcess *>()) {
        if (deadline.hasExpired())
            return false;
        QTest::qWait(10);
    }
    return true;
}

// How the dialog's openssl run ended, seen from its finished signal.
struct RunEnd
{
    bool ended = false;
    QProcess::ExitStatus status = QProcess::NormalExit;
};

inline std::shared_ptr<RunEnd> watchEnd(QProcess *run)
{
    auto end = std::make_shared<RunEnd>();
    QObject::connect(run, qOverload<int, QProcess::ExitStatus>(&QProcess::finished),
                     [end](int, QProcess::ExitStatus status) {
                         end->ended = true;
                         end->status = status;
                     });
    return end;
}

inline KeygenLogDialog *logWindow(const KeygenDialog &d)
{
    return d.findChild<KeygenLogDialog *>();
}

// The paragraphs of the log window as plain text; the line breaks around an
// outcome leave no paragraph of their own.
inline QStringList logLines(const KeygenDialog &d)
{
    QStringList lines;
    KeygenLogDialog *log = logWindow(d);
    if (!log)
        return lines;
    const QTextEdit *view = widget<QTextEdit>(*log, "m_te_log");
    for (QTextBlock b = view->document()->begin(); b.isValid(); b = b.next()) {
        QString text = b.text();
        const bool breakOnly = !text.isEmpty() && text.trimmed().remove(QChar(0x2028)).isEmpty();
        if (!breakOnly)
            lines << text.remove(QChar(0x2028)).trimmed();
    }
    return lines;
}

} // namespace KeygenTest

#endif
