/*
 * Installs an SDK zip archive into the SDK repository. installSDK(archive) reads the entry list,
 * lets SDKInfo derive the install folder from the first entry's name, and refuses the archive
 * unless every entry lies below that folder. Only then does it create the repository, ask before
 * reinstalling and extract. Unzipper reports each extracted entry to the progress dialog attached
 * through setDialog.
 */
#include "installsdk.h"

#include "allfiles.h"
#include "lastpath.h"
#include "sdkinfo.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QFontMetrics>
#include <QMessageBox>
#include <QProgressDialog>
#include <QWidget>

namespace {

// The settings key under which the last chosen archive path is kept for the file dialog.
const char LastInstalledKey[] = "MainWindow/LastInstalledSDK";

// The entry name with "." and ".." resolved; a folder keeps its "/".
QString resolvedName(const QString &name)
{
    QString resolved = QDir::cleanPath(name);
    // Example: "sdk/a/../b/" cleans to "sdk/b" and gets its "/" back as "sdk/b/", so a folder
    // entry named just "sdk/" still matches the prefix "sdk/".
    if (name.endsWith(QLatin1Char('/')) && !resolved.endsWith(QLatin1Char('/')))
        resolved += QLatin1Char('/');
    return resolved;
}

// Names the extraction would refuse half-way through: absolute, or with a
// ".." component anywhere, even one that resolves to a place inside.
bool climbsOut(const QString &name)
{
    // split gives "a/../b" the parts "a", "..", "b", so it is refused although it resolves to "b".
    return name.startsWith(QLatin1Char('/')) || name.split(QLatin1Char('/')).contains(QStringLiteral(".."));
}

} // namespace

Unzipper::Unzipper() = default;

Unzipper::~Unzipper() = default;

void Unzipper::setDialog(QProgressDialog *progressDialog)
{
    dialog = progressDialog;
    // progress returns early while no dialog is attached, so fontMetrics is only used after this
    // call has made it.
    fontMetrics = std::make_unique<QFontMetrics>(progressDialog->font());
    labelWidth = progressDialog->width() - 20;
}

void Unzipper::progress(unsigned int count, const QString &name)
{
    if (!dialog)
        return;
    dialog->setValue(int(count));
    // ElideLeft keeps the end of the path, the file name, when the path is too long for the label.
    dialog->setLabelText(fontMetrics->elidedText(QDir::toNativeSeparators(name), Qt::ElideLeft, labelWidth));
}

SdkInstaller::SdkInstaller(QWidget *window) : window(window) {}

void SdkInstaller::installSDK()
{
    const QString archive = QFileDialog::getOpenFileName(window, tr("Install SDK"),
                                                         Tools::lastPath(QLatin1String(LastInstalledKey)),
                                                         tr("SDK Packages") + QStringLiteral(" (*.zip);;")
                                                             + Tools::allFilesFilter());
    // An empty name means the dialog was cancelled, and nothing is remembered then.
    if (archive.isEmpty())
        return;
    Tools::rememberPath(QLatin1String(LastInstalledKey), archive);
    installSDK(archive);
}

void SdkInstaller::error(const QString &text)
{
    QMessageBox::critical(window, window->windowTitle(), text, QMessageBox::Close, QMessageBox::NoButton);
}

QString SdkInstaller::checkEntries(const QString &archive, const QStringList &names, const QString &prefix)
{
    for (const QString &name : names) {
        // The first entry with an absolute or ".." part, or whose resolved name does not start
        // with the prefix, ends the check with the error text.
        if (climbsOut(name) || !resolvedName(name).startsWith(prefix))
            return tr("%1 contains files that do not begin with %2.").arg(archive, prefix);
    }
    return QString();
}

bool SdkInstaller::installSDK(const QString &archive)
{
    // Nothing is written until the archive passed every check.
    Unzipper unzipper;
    if (!unzipper.open(archive)) {
        error(unzipper.errorString);
        return false;
    }
    const QList<TarnFileInfo> *entries = unzipper.dir();
    if (!entries) {
        error(unzipper.errorString);
        return false;
    }
    if (entries->isEmpty()) {
        error(tr("%1 does not contain any files.").arg(archive));
        return false;
    }
    SDKInfo sdk;
    if (!sdk.initFromArchivedFileName(entries->first().fileName)) {
        error(tr("%1 doesn't look like an SDK archive.").arg(archive));
        return false;
    }
    const QFileInfo target(sdk.path);
    // sdk.path is the install folder: its parent becomes the extraction destination, and its last
    // component plus "/" is the prefix every entry must start with.
    const QString repository = target.path();
    const QString prefix = target.fileName() + QLatin1Char('/');
    QStringList names;
    names.reserve(entries->size());
    for (const TarnFileInfo &entry : *entries)
        names << entry.fileName;
    const QString outside = checkEntries(archive, names, prefix);
    if (!outside.isEmpty()) {
        error(outside);
        return false;
    }

    QDir().mkpath(repository);
    // Yes is the default button; any other answer ends the install without extracting.
    if (target.exists()
        && QMessageBox::question(window, window->windowTitle(),
                                 tr("The SDK %1 is already installed. Do you want to install it again?")
                                     .arg(sdk.version),
                                 QMessageBox::Yes | QMessageBox::No, QMessageBox::Yes)
               != QMessageBox::Yes)
        return false;
    // Lets the window repaint where the question box was.
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents | QEventLoop::ExcludeSocketNotifiers);

    auto *dialog = new QProgressDialog(window);
    dialog->setWindowTitle(window->windowTitle());
    dialog->setLabelText(tr("Installing SDK %1").arg(sdk.version));
    dialog->setRange(0, int(names.size()));
    dialog->setAutoReset(true);
    dialog->setAutoClose(true);
    dialog->setCancelButton(nullptr);
    dialog->show();
    // Resized before setDialog, so the label width is taken from these 250 pixels.
    dialog->resize(250, dialog->height());
    unzipper.setDialog(dialog);

    unzipper.maxFileSize = FileSizeLimit;
    unzipper.setDestinationPath(repository);
    unzipper.overwriteMode = TarnUnZip::Overwrite;
    const bool extracted = unzipper.extractFiles(QString(), QString(), QString());
    dialog->close();
    if (!extracted)
        error(unzipper.errorString);
    else if (unzipper.extractedCount == 0)
        error(tr("No files extracted."));
    // Success needs both a finished extraction and at least one extracted file; each failure has
    // already shown its own box above.
    const bool installed = extracted && unzipper.extractedCount > 0;
    unzipper.close();
    delete dialog;

    if (installed)
        QMessageBox::information(window, window->windowTitle(),
                                 tr("The SDK %1 installed successfully.").arg(sdk.version), QMessageBox::Ok);
    return installed;
}
