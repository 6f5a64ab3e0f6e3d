#ifndef KZM_INSTALLSDK_H
#define KZM_INSTALLSDK_H

#include "tarn-unzip.h"

#include <QCoreApplication>
#include <QPointer>
#include <QString>

#include <memory>

class QFontMetrics;
class QProgressDialog;
class QWidget;

// The zip extraction that shows each extracted entry in a progress dialog.
class Unzipper : public TarnUnZip
{
public:
    Unzipper();
    ~Unzipper() override;

    // Attaches the dialog; its width as it is now fixes the label width.
    void setDialog(QProgressDialog *dialog);

protected:
    void progress(unsigned int count, const QString &name) override;

private:
    int labelWidth = 0;
    QPointer<QProgressDialog> dialog;                // not owned
    std::unique_ptr<QFontMetrics> fontMetrics;      // of the dialog's font
};

// Installs SDK archives into the SDK repository for kzmgr's main window:
// every box it shows has the window as parent and the window's title.
class SdkInstaller
{
    Q_DECLARE_TR_FUNCTIONS(SdkInstaller)

public:
    // The largest single file of an SDK archive.
    static constexpr quint32 FileSizeLimit = 524288000;

    explicit SdkInstaller(QWidget *window);

    // Asks for an archive, remembers the choice and installs it.
    void installSDK();
    // Checks and installs one archive; true when the SDK was installed.
    bool installSDK(const QString &archive);
    // The installation's error box.
    void error(const QString &text);

    // Why `names`, the entries of `archive`, cannot be an SDK archive
    // whose entries all lie below `prefix` ("sdk-...#tag/"); empty when
    // they can. Entries that climb out, are absolute or would be refused by
    // the extraction count as outside.
    static QString checkEntries(const QString &archive, const QStringList &names, const QString &prefix);

private:
    QWidget *window;
};

#endif
