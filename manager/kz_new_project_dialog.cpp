/*
 * Collects a new project's name, folder, targets and SDK and, on OK, fills a ProjectSpec for the
 * caller. While m_followName is set, the folder field follows the name: nameChanged writes the
 * base folder plus the safe name. directoryChanged runs after that write or after typing, and
 * checks whether the folder still has that shape. If it does, its parent becomes the new base; if
 * not, following stops. Every text change also reruns acceptable() to enable OK, and accept()
 * turns the comma-separated targets into one target each.
 */
#include "kz_new_project_dialog.h"
#include "ui_kz_new_project_dialog.h"

#include "dirsep.h"
#include "docpath.h"
#include "manager_resources.h"
#include "safefilename.h"
#include "sdkinfo.h"
#include "splitcsv.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QPushButton>
#include <QSettings>

namespace {

// How many folders, the typed one and then its parents, browseDirectory tries before falling back
// to defaultDir().
const int BrowseCandidates = 5;

QString slashed(const QString &text)
{
    return QDir::fromNativeSeparators(text);
}

// The last folder of the project: its name without the characters that a
// file name cannot hold.
QString safeName(const QString &name)
{
    return Tools::safeFileName(slashed(name));
}

} // namespace

QString defaultDir()
{
    const QString dir = QSettings().value(QStringLiteral("Preferences/DefaultProjectDirectory")).toString();
    // A setting that names a missing folder or a file falls back to the documents folder, just
    // like no setting.
    if (!dir.isEmpty() && QFileInfo(dir).isDir())
        return dir;
    return Tools::documentsPath();
}

KzNewProjectDialog::KzNewProjectDialog(QWidget *parent)
    : QDialog(parent)
    , ui(new Ui_KzNewProjectDialog)
    , m_baseDir(defaultDir())
{
    initManagerResources();
    ui->setupUi(this);
    // The field starts as the base folder with a trailing separator, and m_baseDir is the
    // unchanged default.
    ui->m_le_directory->setText(QDir::toNativeSeparators(Tools::ensureDirectorySeparator(m_baseDir)));
    ui->m_cb_sdk->addItems(SDKInfo::sdkList());

    connect(ui->m_le_name, &QLineEdit::textChanged, this, &KzNewProjectDialog::nameChanged);
    connect(ui->m_le_directory, &QLineEdit::textChanged, this, &KzNewProjectDialog::directoryChanged);
    // Connected after nameChanged, so the button check for a name change runs after the folder has
    // followed the name.
    connect(ui->m_le_name, &QLineEdit::textChanged, this, &KzNewProjectDialog::updateButtons);
    connect(ui->m_le_directory, &QLineEdit::textChanged, this, &KzNewProjectDialog::updateButtons);
    connect(ui->m_le_targets, &QLineEdit::textChanged, this, &KzNewProjectDialog::updateButtons);
    connect(ui->m_pb_browse, &QPushButton::clicked, this, &KzNewProjectDialog::browseDirectory);
    // Sets OK for the initial fields before any text has changed.
    updateButtons();
}

KzNewProjectDialog::~KzNewProjectDialog()
{
    delete ui;
}

void KzNewProjectDialog::nameChanged(const QString &name)
{
    if (!m_followName)
        return;
    // Example: base "/p" and name "demo" give "/p/demo/", each part ending in a separator.
    const QString dir = Tools::ensureDirectorySeparator(
        Tools::ensureDirectorySeparator(m_baseDir) + safeName(name));
    // Runs directoryChanged when the text really changes.
    ui->m_le_directory->setText(QDir::toNativeSeparators(dir));
}

void KzNewProjectDialog::directoryChanged(const QString &text)
{
    QString dir = slashed(text);
    // Trailing slashes are stripped so that fileName() is the last folder: "/p/demo/" becomes
    // "/p/demo", with fileName "demo" and path "/p".
    while (dir.endsWith(QLatin1Char('/')))
        dir.chop(1);
    const QFileInfo info(dir);

    const QString name = ui->m_le_name->text();
    // With no name there is nothing to compare with, so the follow state stays as it was.
    if (name.isEmpty())
        return;
    // A folder ending in the safe name makes its parent the new base, so later name edits move
    // only the last folder. Any other folder freezes the field until it again ends in the name.
    if (info.fileName() == safeName(name)) {
        m_baseDir = info.path();
        m_followName = true;
    } else {
        m_followName = false;
    }
}

void KzNewProjectDialog::browseDirectory()
{
    // Start in the nearest existing folder of the typed path, looking at
    // most a few levels up.
    QString candidate = slashed(ui->m_le_directory->text());
    QString start;
    // Example: for a typed "/p/new/sub" where only "/p" exists, the loop tries "/p/new/sub", then
    // "/p/new", then "/p". A path with no slash left stops early.
    for (int i = 0; i < BrowseCandidates; ++i) {
        if (QFileInfo(candidate).isDir()) {
            start = candidate;
            break;
        }
        const int slash = candidate.lastIndexOf(QLatin1Char('/'));
        if (slash < 0)
            break;
        candidate.truncate(slash);
    }
    if (start.isEmpty())
        start = defaultDir();

    QString dir = QFileDialog::getExistingDirectory(this, windowTitle(), start, QFileDialog::ShowDirsOnly);
    if (dir.isEmpty())
        return;
    // Trailing slashes are dropped, but a lone "/" is kept.
    while (dir.size() > 1 && dir.endsWith(QLatin1Char('/')))
        dir.chop(1);
    ui->m_le_directory->setText(QDir::toNativeSeparators(dir));
}

bool KzNewProjectDialog::acceptable() const
{
    // Both sides end in a separator, so "/p" and "/p/" compare equal.
    const QString dir = Tools::ensureDirectorySeparator(slashed(ui->m_le_directory->text()));
    // A project never goes straight into the default project folder.
    if (dir == Tools::ensureDirectorySeparator(defaultDir()))
        return false;
    if (Tools::splitCSV(ui->m_le_targets->text()).isEmpty())
        return false;
    // A name whose safe form is empty could not name the .kzp file.
    return !Tools::safeFileName(ui->m_le_name->text()).isEmpty();
}

void KzNewProjectDialog::updateButtons()
{
    ui->m_btns->button(QDialogButtonBox::Ok)->setEnabled(acceptable());
}

QString KzNewProjectDialog::projectFilePath() const
{
    // Folder "/p/demo" and name "demo" give "/p/demo/demo.kzp".
    return Tools::ensureDirectorySeparator(slashed(ui->m_le_directory->text()))
         + Tools::safeFileName(ui->m_le_name->text()) + QLatin1String(".kzp");
}

void KzNewProjectDialog::accept()
{
    const QString file = projectFilePath();
    const QStringList models = Tools::splitCSV(ui->m_le_targets->text());
    // Guards a direct accept() call with no targets; the OK button is already disabled in that
    // case.
    if (models.isEmpty())
        return;

    // Clearing first keeps nothing from an earlier accept in the spec.
    m_spec.clear();
    m_spec.projectFile = file;
    m_spec.name = ui->m_le_name->text();
    m_spec.setSdk(ui->m_cb_sdk->currentText());
    for (const QString &model : models) {
        TargetSpec target;
        // Each model is trimmed, so "a, b" gives the targets "a" and "b".
        target.model = model.trimmed();
        m_spec.targets.append(target);
    }
    QDialog::accept();
}
