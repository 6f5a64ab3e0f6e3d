#ifndef FILE_CHANGED_WIDGET_H
#define FILE_CHANGED_WIDGET_H

#include <QFrame>

class QFileSystemWatcher;
class QTimer;
class Ui_FileChangedWidget;

// The bar above the editor's tree that watches the edited file and tells
// when something outside the editor changed or removed it. A file that is
// gone for a moment (another program writing a new file in its place) is
// looked for once a second, three times, before it counts as removed.
class FileChangedWidget : public QFrame
{
    Q_OBJECT

public:
    explicit FileChangedWidget(QWidget *parent = nullptr);
    ~FileChangedWidget() override;

    // The full path of the watched file; empty when nothing is watched.
    QString watchedFile() const { return watched; }

public slots:
    // Watches this file instead of the current one; empty watches nothing.
    void watchFile(const QString &path);
    // Watches the file afresh and hides the bar: the owner has just read or
    // written it, so what the bar said is over, and a watch that lost the
    // file (removed, or replaced by renaming) is made anew.
    void rewatchFile(const QString &path);
    void fileChanged(const QString &fileName);
    void fileDisappeared(const QString &fileName);

signals:
    void reloadClicked();
    void ignoreClicked();
    void closeClicked();

private slots:
    void onReloadClicked();
    void onIgnoreClicked();
    void onCloseClicked();
    void onFileChanged();
    void onPoll();

private:
    QString watchedName() const;
    void showButtons(bool changed);

    Ui_FileChangedWidget *ui;
    QFileSystemWatcher *watcher = nullptr;
    QString watched;
    QTimer *pollTimer = nullptr;
    int missCount = 0;
};

#endif // FILE_CHANGED_WIDGET_H
