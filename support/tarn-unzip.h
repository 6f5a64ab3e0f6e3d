#ifndef TARN_UNZIP_H
#define TARN_UNZIP_H

#include <QCoreApplication>
#include <QDateTime>
#include <QHash>
#include <QList>
#include <QPair>
#include <QString>

// One entry of a zip archive.
class TarnFileInfo
{
public:
    TarnFileInfo();
    TarnFileInfo(const QString &name, const QDateTime &dateTime, quint32 compressedSize, quint32 size);

    void setFileName(const QString &name);

    QString fileName;   // the name with "/" separators
    QString zipName;    // the name as stored, to look the entry up again
    QDateTime dateTime;
    quint32 compressedSize;
    quint32 size;
};

// Lists a zip archive and extracts chosen entries into a folder, with name
// filters, a per-file size limit and overwrite modes. The first failure is
// kept in errorString and stops all further work until the next open().
class TarnUnZip
{
    Q_DECLARE_TR_FUNCTIONS(TarnUnZip)

public:
    enum OverwriteMode {
        RefuseExisting = 0,
        BackupAppend = 1,
        BackupReplaceSuffix = 2,
        Overwrite = 3
    };

    TarnUnZip();
    virtual ~TarnUnZip();

    bool open(const QString &path);
    void close();
    QList<TarnFileInfo> *dir();
    bool extractFiles(const QString &filter, const QString &leadingFolder, const QString &destination);
    bool extractFile(const QString &zipName, const QString &outputPath);

    void setDestinationPath(const QString &path);
    void setPrefix(const QString &text);

    bool raiseError(const QString &message);

protected:
    // Called after each extracted file or folder with the new extractedCount.
    virtual void progress(unsigned int count, const QString &name);

    void *zip;

public:
    QString errorString;

protected:
    QList<TarnFileInfo> files;

public:
    quint32 maxFileSize;

protected:
    QString destinationPath;
    QString prefix;

public:
    int overwriteMode;
    quint32 extractedCount;

private:
    Q_DISABLE_COPY(TarnUnZip)

    bool noEntries;  // open, but an archive of no entries that minizip refuses
    // Where dir() found each name (first entry of a name): directory offset
    // and entry number, so that extraction need not search the directory.
    QHash<QByteArray, QPair<quint64, quint64>> positions;

    bool usable() const;
    bool extractTo(const QString &zipName, const QString &base, const QString &relative);
    bool checkNoSymLink(const QString &base, const QString &relative);
    int locate(const QByteArray &name);
    bool copyEntry(const QString &zipName, const QString &outputName, const QString &backup,
                   quint64 declaredSize);
};

#endif
