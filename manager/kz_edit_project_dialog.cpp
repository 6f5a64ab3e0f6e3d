/*
 * Edits a copy of a ProjectSpec. setProject loads it into the fields, the check boxes write their
 * flags into m_spec as they change, and accept copies the other fields back, asks about bad
 * include folders and marks the spec dirty. updateButtons recomputes which controls are enabled
 * and ends most slots. Each edit of the SDK box updates m_spec's SDK and its folder cache at once.
 */
#include "kz_edit_project_dialog.h"
#include "ui_kz_edit_project_dialog.h"

#include "escaped.h"
#include "language_selection_dialog.h"
#include "languages.h"
#include "manager_resources.h"
#include "sdkinfo.h"
#include "splitcsv.h"

#include <QDir>
#include <QFileInfo>
#include <QMessageBox>
#include <QPushButton>
#include <QSignalBlocker>

namespace {

// The translation base folder that "Include path in translation context"
// stands for.
const char LongContextBaseDir[] = "/usr/lib/lua";
// Dark red text for the SDK folder line when no folder is found.
const QColor NotFoundColour(150, 0, 0);

// The language code lives in the item's UserRole data; the visible text is the verbose name set by
// showLanguage.
QString codeOf(const QListWidgetItem *item)
{
    return item->data(Qt::UserRole).toString();
}

void showLanguage(QListWidgetItem *item, const QString &code)
{
    item->setText(Tools::languageToVerboseString(code));
    item->setData(Qt::UserRole, code);
}

} // namespace

// Sets a box without emitting stateChanged, so storeCheck does not turn a loaded default into an
// explicit value in m_spec.
void setCheck(QCheckBox *box, bool on)
{
    const QSignalBlocker blocker(box);
    box->setChecked(on);
}

KzEditProjectDialog::KzEditProjectDialog(QWidget *parent)
    : QDialog(parent)
    , ui(new Ui_KzEditProjectDialog)
{
    initManagerResources();
    ui->setupUi(this);
    // The SDK folder line gets the window colour as its background so it reads like a label;
    // updateSdkDir repeats this whenever it sets a new palette.
    QPalette palette = ui->m_le_sdk_path->palette();
    palette.setColor(QPalette::Base, this->palette().color(QPalette::Window));
    ui->m_le_sdk_path->setPalette(palette);

    // textEdited fires only on user edits, not on setText, so setProject does not trigger
    // updateButtons for each field and calls it once at its end.
    for (QLineEdit *field : { ui->m_le_name, ui->m_le_targets, ui->m_le_startupfile, ui->m_le_version })
        connect(field, &QLineEdit::textEdited, this, &KzEditProjectDialog::updateButtons);
    connect(ui->m_te_includes, &QPlainTextEdit::textChanged, this, &KzEditProjectDialog::updateButtons);
    connect(ui->m_cb_interactive_after_startup, &QCheckBox::stateChanged, this, &KzEditProjectDialog::interactiveChanged);
    connect(ui->m_cb_svnversion, &QCheckBox::stateChanged, this, &KzEditProjectDialog::svnversionChanged);
    connect(ui->m_cb_strip_lua, &QCheckBox::stateChanged, this, &KzEditProjectDialog::stripLuaChanged);
    connect(ui->m_cb_strict_lua, &QCheckBox::stateChanged, this, &KzEditProjectDialog::strictLuaChanged);
    connect(ui->m_cb_preprocess, &QCheckBox::stateChanged, this, &KzEditProjectDialog::preprocessChanged);
    connect(ui->m_cb_lupdate, &QCheckBox::stateChanged, this, &KzEditProjectDialog::lupdateChanged);
    connect(ui->m_cb_long_context, &QCheckBox::stateChanged, this, &KzEditProjectDialog::longContextChanged);
    connect(ui->m_cb_mtd16_enabled, &QCheckBox::stateChanged, this, &KzEditProjectDialog::updateButtons);
    // editTextChanged fires both for typing and for choosing an entry, so each keystroke refreshes
    // the SDK folder line.
    connect(ui->m_cb_sdk, &QComboBox::editTextChanged, this, &KzEditProjectDialog::updateSdkDir);
    connect(ui->m_pb_default_language, &QAbstractButton::clicked, this, &KzEditProjectDialog::languageDefault);
    connect(ui->m_pb_add_language, &QAbstractButton::clicked, this, &KzEditProjectDialog::languageAdd);
    connect(ui->m_pb_edit_language, &QAbstractButton::clicked, this, &KzEditProjectDialog::languageEdit);
    connect(ui->m_pb_remove_language, &QAbstractButton::clicked, this, &KzEditProjectDialog::languageRemove);
    connect(ui->m_lw_languages, &QListWidget::itemDoubleClicked, this, &KzEditProjectDialog::languageEdit);
    connect(ui->m_lw_languages, &QListWidget::currentItemChanged, this, &KzEditProjectDialog::updateButtons);
    updateButtons();
}

KzEditProjectDialog::~KzEditProjectDialog()
{
    delete ui;
}

void KzEditProjectDialog::setProject(const ProjectSpec &spec)
{
    // The dialog edits this copy; data the dialog does not show, such as the targets' flags, comes
    // back unchanged from accept.
    m_spec = spec;

    ui->m_le_name->setText(spec.name);
    QStringList models;
    for (const TargetSpec &target : spec.targets)
        models.append(target.model);
    // Only the model names are shown; accept matches them back to these targets to keep their
    // other fields.
    ui->m_le_targets->setText(models.join(QLatin1String(", ")));
    ui->m_le_startupfile->setText(spec.startupFile);
    setCheck(ui->m_cb_interactive_after_startup, spec.interactiveAfterStartup());

    ui->m_cb_sdk->addItems(SDKInfo::sdkList());
    ui->m_cb_sdk->setEditText(spec.sdk);
    // The text may not have changed, so fill the folder line in any case.
    updateSdkDir();

    ui->m_le_version->setText(spec.version);
    setCheck(ui->m_cb_svnversion, spec.svnversion > 0);
    setCheck(ui->m_cb_strip_lua, spec.process.stripLua());
    setCheck(ui->m_cb_strict_lua, spec.process.strictLua());
    setCheck(ui->m_cb_preprocess, spec.process.preprocess());
    ui->m_te_includes->setPlainText(spec.process.includes.join(QLatin1Char('\n')));

    setCheck(ui->m_cb_lupdate, spec.lupdateEnabled());
    {
        // Blocked so that showing the state does not run longContextChanged, which would replace a
        // folder of the project's own with the usual one.
        const QSignalBlocker blocker(ui->m_cb_long_context);
        if (spec.translationBaseDir.isEmpty()) {
            ui->m_cb_long_context->setCheckState(Qt::Unchecked);
        } else if (spec.translationBaseDir == QLatin1String(LongContextBaseDir)) {
            ui->m_cb_long_context->setCheckState(Qt::Checked);
        } else {
            // A folder of the project's own: shown as the third state.
            ui->m_cb_long_context->setTristate(true);
            ui->m_cb_long_context->setCheckState(Qt::PartiallyChecked);
        }
    }
    // While loading, addLanguage skips its duplicate check and leaves the current row unset.
    ui->m_lw_languages->clear();
    for (const QString &code : spec.translationLanguages)
        addLanguage(code, true);
    ui->m_le_default_language->setText(Tools::languageToVerboseString(spec.translationDefault));

    // Not wrapped in setCheck: this box's stateChanged only calls updateButtons, which writes
    // nothing to m_spec.
    ui->m_cb_mtd16_enabled->setChecked(spec.mtd16Enabled());
    ui->m_le_mtd16_definition_file->setText(spec.mtd16Source);
    // The placeholders show the default file names; for the header and Lua files, accept stores an
    // empty value when the text equals the default.
    ui->m_le_mtd16_definition_file->setPlaceholderText(spec.mtd16DefaultDefinitionFile());
    ui->m_le_mtd16_header_file->setText(spec.mtd16Header.value);
    ui->m_le_mtd16_header_file->setPlaceholderText(spec.mtd16Header.defaultValue);
    ui->m_le_mtd16_lua_file->setText(spec.mtd16Lua.value);
    ui->m_le_mtd16_lua_file->setPlaceholderText(spec.mtd16Lua.defaultValue);

    updateButtons();
}

bool KzEditProjectDialog::acceptable() const
{
    // Save needs at least one target in the comma-separated field and a name that is not only
    // blanks; accept checks the same again.
    return !Tools::splitCSV(ui->m_le_targets->text()).isEmpty()
        && !ui->m_le_name->text().trimmed().isEmpty();
}

void KzEditProjectDialog::updateButtons()
{
    ui->m_btns->button(QDialogButtonBox::Save)->setEnabled(acceptable());
    ui->m_cb_interactive_after_startup->setEnabled(!ui->m_le_startupfile->text().isEmpty());
    ui->m_te_includes->setEnabled(ui->m_cb_preprocess->isChecked());

    const bool translation = ui->m_cb_lupdate->isChecked();
    for (QWidget *widget : std::initializer_list<QWidget *>{
             ui->m_lw_languages, ui->m_cb_long_context, ui->m_le_default_language,
             ui->m_pb_default_language, ui->m_pb_add_language })
        widget->setEnabled(translation);
    // Edit and remove act on the current row, so they also need one; a null currentItem counts as
    // false.
    const bool current = translation && ui->m_lw_languages->currentItem();
    ui->m_pb_edit_language->setEnabled(current);
    ui->m_pb_remove_language->setEnabled(current);

    const bool mtd16 = ui->m_cb_mtd16_enabled->isChecked();
    ui->m_grp_mtd16_input->setEnabled(mtd16);
    ui->m_grp_mtd16_output->setEnabled(mtd16);
}

void KzEditProjectDialog::updateSdkDir()
{
    // Stores the typed SDK at once and refreshes sdkDirCache, which is empty when no folder was
    // found for it.
    m_spec.setSdk(ui->m_cb_sdk->currentText());
    m_spec.refreshSdkCache();

    // Starts from the dialog's own palette and font, so a found folder undoes the red bold text of
    // an earlier miss.
    QPalette palette = this->palette();
    QFont font = this->font();
    QString text = m_spec.sdkDirCache;
    if (text.isEmpty()) {
        text = tr("SDK DIRECTORY NOT FOUND");
        palette.setColor(QPalette::Text, NotFoundColour);
        font.setWeight(QFont::Bold);
    }
    // Reads like a label: no field background.
    palette.setColor(QPalette::Base, this->palette().color(QPalette::Window));
    ui->m_le_sdk_path->setFont(font);
    ui->m_le_sdk_path->setPalette(palette);
    ui->m_le_sdk_path->setText(text);
}

// Any change writes an explicit true or false, so the spec's unset state cannot be chosen again
// from the dialog.
void KzEditProjectDialog::storeCheck(QCheckBox *box, Tristate *member)
{
    *member = box->isChecked() ? TristateTrue : TristateFalse;
    updateButtons();
}

void KzEditProjectDialog::interactiveChanged()
{
    storeCheck(ui->m_cb_interactive_after_startup, &m_spec.startupInteractive);
}

void KzEditProjectDialog::svnversionChanged()
{
    storeCheck(ui->m_cb_svnversion, &m_spec.svnversion);
}

void KzEditProjectDialog::stripLuaChanged()
{
    storeCheck(ui->m_cb_strip_lua, &m_spec.process.stripFlag);
}

void KzEditProjectDialog::strictLuaChanged()
{
    storeCheck(ui->m_cb_strict_lua, &m_spec.process.strictFlag);
}

void KzEditProjectDialog::preprocessChanged()
{
    storeCheck(ui->m_cb_preprocess, &m_spec.process.preprocessFlag);
}

void KzEditProjectDialog::lupdateChanged()
{
    storeCheck(ui->m_cb_lupdate, &m_spec.translationFlag);
}

void KzEditProjectDialog::longContextChanged()
{
    // Ticked and partly ticked both mean the usual base folder once the
    // user has clicked: a folder of the project's own is then replaced.
    if (ui->m_cb_long_context->checkState() == Qt::Unchecked)
        m_spec.translationBaseDir.clear();
    else
        m_spec.translationBaseDir = QLatin1String(LongContextBaseDir);
    updateButtons();
}

// Returns the old code when the dialog is cancelled or no language is chosen, so callers can
// compare to see whether anything changed.
QString KzEditProjectDialog::editLanguage(const QString &code)
{
    LanguageSelectionDialog dialog(this);
    dialog.setLanguage(code);
    if (dialog.exec() != QDialog::Accepted)
        return code;
    const QString chosen = dialog.language();
    return chosen.isEmpty() ? code : chosen;
}

void KzEditProjectDialog::languageDefault()
{
    // The default language is kept only in m_spec, not in the list, and nothing requires it to be
    // one of the listed languages.
    m_spec.translationDefault = editLanguage(m_spec.translationDefault);
    ui->m_le_default_language->setText(Tools::languageToVerboseString(m_spec.translationDefault));
    updateButtons();
}

void KzEditProjectDialog::languageAdd()
{
    QLocale::Language language = QLocale::C;
    // The selection dialog opens on the default language, or on English when none is set, with any
    // country.
    const QString start = m_spec.translationDefault.isEmpty() ? QStringLiteral("en") : m_spec.translationDefault;
    Tools::findLanguage(start, &language, nullptr);

    LanguageSelectionDialog dialog(this);
    dialog.setLanguage(language, QLocale::AnyCountry);
    if (dialog.exec() != QDialog::Accepted)
        return;
    const QString code = dialog.language();
    if (!code.isEmpty())
        addLanguage(code, false);
}

// A code the user adds that is already listed selects that row instead of adding a second one;
// while loading, codes are appended as they come.
void KzEditProjectDialog::addLanguage(const QString &code, bool loading)
{
    QListWidget *list = ui->m_lw_languages;
    if (!loading) {
        for (int row = 0; row < list->count(); ++row) {
            if (codeOf(list->item(row)) == code) {
                list->setCurrentRow(row);
                return;
            }
        }
    }
    auto *item = new QListWidgetItem;
    showLanguage(item, code);
    list->addItem(item);
    if (!loading) {
        list->setCurrentItem(item);
        updateButtons();
    }
}

void KzEditProjectDialog::languageEdit()
{
    QListWidgetItem *item = ui->m_lw_languages->currentItem();
    if (!item)
        return;
    const QString code = editLanguage(codeOf(item));
    // Unchanged or cancelled: nothing to redraw.
    if (code == codeOf(item))
        return;
    showLanguage(item, code);
    ui->m_lw_languages->setCurrentItem(item);
    updateButtons();
}

void KzEditProjectDialog::languageRemove()
{
    // Deleting a QListWidgetItem takes it out of its list; with no current item this deletes null,
    // which does nothing.
    delete ui->m_lw_languages->currentItem();
    updateButtons();
}

// With the preprocessor on, asks before saving include folders that do
// not exist or are no folders; true to go on.
bool KzEditProjectDialog::includesAccepted()
{
    if (!ui->m_cb_preprocess->isChecked())
        return true;
    // "$SDK" entries resolve in the SDK folder of the SDK just stored.
    m_spec.refreshSdkCache();
    QStringList problems;
    // Each include is resolved through projectFilePath; missing paths and non-folders are listed
    // with their names escaped for the rich text box.
    for (const QString &include : qAsConst(m_spec.process.includes)) {
        const QFileInfo info(m_spec.projectFilePath(include));
        if (!info.exists())
            problems.append(tr("<b>%1</b> does not exist").arg(Tools::escaped(include)));
        else if (!info.isDir())
            problems.append(tr("<b>%1</b> is not a directory").arg(Tools::escaped(include)));
    }
    if (problems.isEmpty())
        return true;
    // Example: two bad entries give "<b>a</b> does not exist,<br><b>b</b> is not a directory."
    // inside an indented block.
    const QString list = tr("<div style=\"margin: 1em\">%1.</div>").arg(problems.join(QLatin1String(",<br>")));
    const QString text = tr("One or more include paths are not valid: %1\nApply anyway?").arg(list);
    // Cancel is the default; refusing leaves the dialog open, with the fields above already copied
    // into m_spec.
    return QMessageBox::question(this, windowTitle(), text, QMessageBox::Apply | QMessageBox::Cancel,
                                 QMessageBox::Cancel) == QMessageBox::Apply;
}

void KzEditProjectDialog::accept()
{
    // Nothing is stored while the name or targets are missing, and the dialog stays open.
    if (!acceptable())
        return;

    m_spec.name = ui->m_le_name->text().trimmed();

    // Kept models keep their flags; the field gives the order.
    QList<TargetSpec> targets;
    // Example: with targets A and B, the text "B, C" keeps B's flags, adds C with default flags
    // and drops A.
    const QStringList models = Tools::splitCSV(ui->m_le_targets->text());
    for (const QString &field : models) {
        const QString model = field.trimmed();
        if (const TargetSpec *known = m_spec.findTargetByName(model)) {
            targets.append(*known);
        } else {
            TargetSpec target;
            target.model = model;
            targets.append(target);
        }
    }
    m_spec.targets = targets;

    m_spec.startupFile = ui->m_le_startupfile->text();
    m_spec.setSdk(ui->m_cb_sdk->currentText());
    m_spec.version = ui->m_le_version->text().trimmed();
    // One include per line; empty lines are dropped, but lines of blanks are kept as they are.
    m_spec.process.includes = ui->m_te_includes->toPlainText().split(QLatin1Char('\n'), Qt::SkipEmptyParts);

    if (!includesAccepted())
        return;

    QStringList languages;
    for (int row = 0; row < ui->m_lw_languages->count(); ++row)
        languages.append(codeOf(ui->m_lw_languages->item(row)));
    m_spec.translationLanguages = languages;

    const bool mtd16 = ui->m_cb_mtd16_enabled->isChecked();
    // Written only when the box differs from the current value, so an unset flag stays unset
    // unless the user changed the box.
    if (mtd16 != m_spec.mtd16Enabled())
        m_spec.mtd16Flag = mtd16 ? TristateTrue : TristateFalse;
    m_spec.setMtd16DefinitionFile(ui->m_le_mtd16_definition_file->text());
    const QString header = ui->m_le_mtd16_header_file->text();
    m_spec.mtd16Header.value = header == m_spec.mtd16Header.defaultValue ? QString() : header;
    const QString lua = ui->m_le_mtd16_lua_file->text();
    m_spec.mtd16Lua.value = lua == m_spec.mtd16Lua.defaultValue ? QString() : lua;

    // Set only on this path; cancelling or refusing the include question leaves dirty as it was.
    m_spec.dirty = true;
    QDialog::accept();
}
