// The main window's trace log: logging the rows that the channels append
// into a file, and reading such a file back, as rows or as received bytes.

#include "mainwindow.h"

#include "allfiles.h"
#include "channel.h"
#include "lastpath.h"
#include "log-replay.h"
#include "regularfile.h"
#include "trace-model.h"
#include "wholefile.h"
#include "ui_mainwindow.h"

#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QTimer>

namespace {

const char LastLogKey[] = "MainWindow/LastLogPath";
const int FlushDelayMs = 1000;

QString native(const QString &path)
{
    return QDir::toNativeSeparators(path);
}

} // namespace

QString MainWindow::logFilter() const
{
    return tr("Log files") + QLatin1String(" (*.csv);;") + Tools::allFilesFilter();
}

void MainWindow::onLogStart()
{
    const QString path = QFileDialog::getSaveFileName(this, tr("Log to file"),
                                                      Tools::lastPath(QLatin1String(LastLogKey)), logFilter());
    if (path.isEmpty())
        return;
    if (m_logFile && m_logFile->isOpen() && m_logFile->fileName() == path)
        return;
    // The file is only emptied once it is open for the new log: a file that
    // cannot be opened keeps its content and the running log goes on.
    // A pipe nobody reads from fails at once rather than stalling the window.
    auto *file = new WholeFile(path);
    QString reason;
    if (!Tools::openForWriting(file, QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Text, &reason)) {
        message(reason, StyleColor::Error, tr("Log"));
        delete file;
        return;
    }
    Tools::rememberPath(QLatin1String(LastLogKey), path);
    onLogStop();
    m_traceModel->append(tr("Log"), tr("Logging to %1").arg(native(path)), StyleColor::None);
    m_logFile = file;
    if (!m_flushTimer) {
        m_flushTimer = new QTimer(this);
        m_flushTimer->setInterval(FlushDelayMs);
        m_flushTimer->setSingleShot(true);
        connect(m_flushTimer, &QTimer::timeout, this, &MainWindow::onLogFlush);
    }
    m_ui->m_act_log_start->setEnabled(false);
    m_ui->m_act_log_stop->setEnabled(true);
}

void MainWindow::onLogStop()
{
    if (m_logFile) {
        closeLog(m_logFile->flushWhole() ? QString() : m_logFile->errorString());
    }
    m_ui->m_act_log_start->setEnabled(true);
    m_ui->m_act_log_stop->setEnabled(false);
}

void MainWindow::onLogFlush()
{
    if (m_logFile && m_logFile->isOpen() && !m_logFile->flushWhole())
        logFailed();
}

// The log step of onAppended: the row's line goes into the log file.
void MainWindow::logRow(const QModelIndex &index)
{
    if (!m_logFile || !m_logFile->isOpen())
        return;
    const QByteArray line = index.data(Qt::UserRole).toString().toUtf8();
    if (m_logFile->write(line) != line.size()) {
        logFailed();
        return;
    }
    if (m_flushTimer)
        m_flushTimer->start();
}

// A line that did not reach the file: the reason is shown once and logging
// stops as "Stop logging" stops it, so no further line goes missing unseen.
void MainWindow::logFailed()
{
    m_logFile->flushWhole();
    closeLog(m_logFile->errorString());
    m_ui->m_act_log_start->setEnabled(true);
    m_ui->m_act_log_stop->setEnabled(false);
}

void MainWindow::closeLog(const QString &failure)
{
    const QString name = m_logFile->fileName();
    delete m_logFile;
    m_logFile = nullptr;
    if (!failure.isEmpty())
        message(failure, StyleColor::Error, tr("Log"));
    m_traceModel->append(tr("Log"), tr("Stopped logging to %1").arg(native(name)), StyleColor::None);
}

void MainWindow::onLogPlay()
{
    replayLog(LogReplay::Plain);
}

void MainWindow::onLogPlayHex()
{
    replayLog(LogReplay::HexDump);
}

void MainWindow::replayLog(int mode)
{
    if (m_replaying)
        return;
    const bool hex = mode == LogReplay::HexDump;
    const QString path = QFileDialog::getOpenFileName(this, hex ? tr("Replay hex dump") : tr("Replay log"),
                                                      Tools::lastPath(QLatin1String(LastLogKey)), logFilter());
    if (path.isEmpty())
        return;
    // Read line by line, so a log of any size; but a pipe or device
    // could block or never end.
    QFile file(path);
    QString reason;
    if (!Tools::openRegularFile(&file, -1, &reason)) {
        message(reason, StyleColor::Error, tr("Log"));
        return;
    }
    file.setTextModeEnabled(true);
    Tools::rememberPath(QLatin1String(LastLogKey), path);

    // Nothing replayed goes into the log, and the view stays where it is;
    // both come back however the replay ends.
    struct Detached
    {
        MainWindow *window;
        WholeFile *log;
        bool autoScroll;
        ~Detached()
        {
            window->m_ui->m_act_autoscroll->setChecked(autoScroll);
            window->m_traceModel->appendSeparator();
            window->m_logFile = log;
            window->m_replaying = false;
        }
    } detached{ this, m_logFile, m_ui->m_act_autoscroll->isChecked() };
    m_replaying = true;
    m_logFile = nullptr;
    m_ui->m_act_autoscroll->setChecked(false);

    m_traceModel->appendSeparator();
    m_traceModel->append(tr("Log"),
                         (hex ? tr("Replay hex dump of file %1") : tr("Replay of file %1")).arg(native(path)),
                         StyleColor::None);
    LogReplay replay(m_traceModel, m_lut);
    replay.setFrameSink([this](int number, const QDateTime &time, const QByteArray &frame) {
        channel(number)->replay(time, frame);
    });
    replay.replay(&file, hex ? LogReplay::HexDump : LogReplay::Plain);
}
