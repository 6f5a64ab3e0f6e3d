/*
 * Shows a bar about one watched file when it changes on disk or goes away. watchFile() puts a
 * QFileSystemWatcher on the path. A change while the file exists asks whether to reload; if the
 * file has vanished, a poll starts that either finds it again, watches it anew and asks to reload,
 * or after enough misses reports it removed. Each button hides the bar and emits a matching
 * signal; Ignore and Close also stop watching.
 */
#include "file-changed-widget.h"
#include "ui_file-changed-widget.h"

#include <QFileInfo>
#include <QFileSystemWatcher>
#include <QTimer>

namespace {

// In milliseconds; with three misses, a file gone for about three seconds is reported as removed.
const int PollInterval = 1000;
const int MissesUntilRemoved = 3;

} // namespace

FileChangedWidget::FileChangedWidget(QWidget *parent)
    : QFrame(parent)
    , ui(new Ui_FileChangedWidget)
{
    ui->setupUi(this);
    connect(ui->m_pb_reload, &QPushButton::clicked, this, &FileChangedWidget::onReloadClicked);
    connect(ui->m_pb_ignore, &QPushButton::clicked, this, &FileChangedWidget::onIgnoreClicked);
    connect(ui->m_pb_close, &QPushButton::clicked, this, &FileChangedWidget::onCloseClicked);
}

FileChangedWidget::~FileChangedWidget()
{
    delete ui;
}

QString FileChangedWidget::watchedName() const
{
    return QFileInfo(watched).fileName();
}

void FileChangedWidget::watchFile(const QString &path)
{
    if (path == watched)
        return;
    // Stopped before the path changes, so a poll under way for the old name never reports on the
    // new one.
    if (pollTimer)
        pollTimer->stop();
    watched = path;
    delete watcher;
    watcher = nullptr;
    if (path.isEmpty())
        return;
    watcher = new QFileSystemWatcher(this);
    connect(watcher, &QFileSystemWatcher::fileChanged, this, &FileChangedWidget::onFileChanged);
    watcher->addPath(path);
}

void FileChangedWidget::rewatchFile(const QString &path)
{
    const QString file = path; // may be `watched` itself, which the next line clears
    watchFile(QString());
    watchFile(file);
    hide();
}

void FileChangedWidget::onFileChanged()
{
    if (QFileInfo::exists(watched)) {
        // A file replaced by renaming another over it is dropped from the
        // watcher; the new one is watched from here on.
        if (watcher && !watcher->files().contains(watched))
            watcher->addPath(watched);
        fileChanged(watchedName());
        return;
    }
    // Created on the first miss and reused after that; missCount restarts at zero each time the
    // file vanishes.
    if (!pollTimer) {
        pollTimer = new QTimer(this);
        pollTimer->setInterval(PollInterval);
        connect(pollTimer, &QTimer::timeout, this, &FileChangedWidget::onPoll);
    }
    missCount = 0;
    pollTimer->start();
}

void FileChangedWidget::onPoll()
{
    if (QFileInfo::exists(watched)) {
        // A fresh watch on the file now under that name; stops the polling.
        rewatchFile(watched);
        fileChanged(watchedName());
        return;
    }
    // Only the third miss reports the removal; later misses keep polling without showing it again.
    if (++missCount == MissesUntilRemoved)
        fileDisappeared(watchedName());
}

void FileChangedWidget::showButtons(bool changed)
{
    // A changed file offers Reload and Ignore; a removed one offers Close alone.
    ui->m_pb_reload->setVisible(changed);
    ui->m_pb_ignore->setVisible(changed);
    ui->m_pb_close->setVisible(!changed);
    show();
}

void FileChangedWidget::fileChanged(const QString &fileName)
{
    ui->m_lbl_message->setText(
        tr("The file %1 has been changed outside this application. Do you want to reload?").arg(fileName));
    showButtons(true);
}

void FileChangedWidget::fileDisappeared(const QString &fileName)
{
    ui->m_lbl_message->setText(tr("The file %1 has been removed.").arg(fileName));
    showButtons(false);
}

void FileChangedWidget::onReloadClicked()
{
    hide();
    emit reloadClicked();
}

void FileChangedWidget::onIgnoreClicked()
{
    // An empty path drops the watcher, so nothing shows the bar again until watchFile() gets a
    // path.
    watchFile(QString());
    hide();
    emit ignoreClicked();
}

void FileChangedWidget::onCloseClicked()
{
    watchFile(QString());
    hide();
    emit closeClicked();
}
