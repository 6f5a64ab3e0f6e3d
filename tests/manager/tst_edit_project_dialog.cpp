// Project Properties driven as a user drives it, with the results taken
// through the project file writer and reader: what is untouched stays as it
// was (unset included), what is clicked or typed is stored.
#include "dialog_fixture.h"
#include "modal_answer.h"

#include "kz_edit_project_dialog.h"
#include "language_selection_dialog.h"
#include "languages.h"
#include "project_parser2.h"
#include "project_writer2.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QTabWidget>
#include <QToolButton>
#include <QtTest>

using namespace DialogTest;

namespace {

// Looks a widget up by object name. A wrong name ends the whole run through qFatal instead of
// failing just one case.
template <class W>
W *child(QWidget *dialog, const char *name)
{
    W *widget = dialog->findChild<W *>(QLatin1String(name));
    if (!widget)
        qFatal("no widget %s", name);
    return widget;
}

// Brings the widget's tab to the front, as a user must before a click.
void showTabOf(QWidget *dialog, QWidget *widget)
{
    // Only a tab that contains the widget becomes current. If no tab contains it, the current tab
    // stays as it was.
    auto *tabs = child<QTabWidget>(dialog, "tabWidget");
    for (int i = 0; i < tabs->count(); ++i) {
        if (tabs->widget(i)->isAncestorOf(widget))
            tabs->setCurrentIndex(i);
    }
}

// Every click goes to the same box. With a tristate box the number of clicks decides the final
// state, so `times` is what the data tables vary.
void clickBox(QWidget *dialog, const char *name, int times = 1)
{
    auto *box = child<QCheckBox>(dialog, name);
    showTabOf(dialog, box);
    for (int i = 0; i < times; ++i)
        click(box);
}

void clickButton(QWidget *dialog, const char *name)
{
    auto *button = child<QAbstractButton>(dialog, name);
    showTabOf(dialog, button);
    QTest::mouseClick(button, Qt::LeftButton);
}

// Select all plus Backspace empties the field as a user would. With an empty `text` no keys are
// typed, so the field is left empty.
void retype(QLineEdit *edit, const QString &text)
{
    edit->selectAll();
    QTest::keyClick(edit, Qt::Key_Backspace);
    QTest::keyClicks(edit, text);
}

void retype(QWidget *dialog, const char *name, const QString &text)
{
    auto *edit = child<QLineEdit>(dialog, name);
    showTabOf(dialog, edit);
    retype(edit, text);
}

// The project is set before show, so the widgets are filled when the dialog first appears.
void open(KzEditProjectDialog *dialog, const ProjectSpec &spec)
{
    dialog->setProject(spec);
    dialog->show();
}

void save(QWidget *dialog)
{
    QTest::mouseClick(standardButton(dialog, QDialogButtonBox::Save), Qt::LeftButton);
}

// Maps the names used in the data tables to the Tristate fields of a ProjectSpec. An unknown name
// is fatal.
Tristate *flag(ProjectSpec &spec, const QString &name)
{
    if (name == QLatin1String("interactive")) return &spec.startupInteractive;
    if (name == QLatin1String("svnversion")) return &spec.svnversion;
    if (name == QLatin1String("strip")) return &spec.process.stripFlag;
    if (name == QLatin1String("strict")) return &spec.process.strictFlag;
    if (name == QLatin1String("preprocess")) return &spec.process.preprocessFlag;
    if (name == QLatin1String("translation")) return &spec.translationFlag;
    if (name == QLatin1String("mtd16")) return &spec.mtd16Flag;
    qFatal("no flag %s", qPrintable(name));
    return nullptr;
}

// Reads each row's code from Qt::UserRole and appends a marker when the row's text is not the
// verbose form of that code. A comparison with plain codes then fails and names the row.
QStringList listedCodes(QWidget *dialog)
{
    auto *list = child<QListWidget>(dialog, "m_lw_languages");
    QStringList codes;
    for (int i = 0; i < list->count(); ++i) {
        codes << list->item(i)->data(Qt::UserRole).toString();
        if (list->item(i)->text() != Tools::languageToVerboseString(codes.last()))
            codes.last() += QStringLiteral(" (wrong text)");
    }
    return codes;
}

// Answers the language selection with `pick`, or Cancel when it is empty;
// records what the dialog showed first.
std::unique_ptr<TestModal::Pending> answerLanguage(const QString &pick, QString *preselected)
{
    // `pick` is captured by value, but `preselected` is a pointer written when the dialog opens.
    // It must therefore outlive the returned Pending.
    return TestModal::answer<LanguageSelectionDialog>([=](LanguageSelectionDialog *d) {
        *preselected = d->language();
        if (pick.isEmpty()) {
            d->reject();
            return;
        }
        d->setLanguage(pick);
        QTest::mouseClick(standardButton(d, QDialogButtonBox::Ok, "m_buttons"), Qt::LeftButton);
    });
}

} // namespace

// Every case starts from the project file in m_tmp. Changes go through the dialog, then through
// writer and parser, and the result is compared with what was loaded.
class TestEditProjectDialog : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void untouchedSaveKeepsEverything();
    void clicksStoreZeroOrOne_data();
    void clicksStoreZeroOrOne();
    void targetsKeepFlagsOfKeptModels();
    void longContext_data();
    void longContext();
    void mtd16Fields_data();
    void mtd16Fields();
    void includeQuestion_data();
    void includeQuestion();
    void addLanguage_data();
    void addLanguage();
    void editAndRemoveLanguages();
    void defaultLanguage();
    void enabling_data();
    void enabling();
    void sdkFolderLine_data();
    void sdkFolderLine();

private:
    // Translated switches translation on in the loaded spec. Without it, clicks on the translation
    // widgets would do nothing.
    enum Translation { AsStored, Translated };
    ProjectSpec load(Translation translation = AsStored) const;
    // The description as the project file stores it.
    ProjectSpec throughFile(const ProjectSpec &spec);

    // Two SDKs registered in initTestCase. The project uses "1.2.3#a"; sdkFolderLine types
    // "2.0.0#b" as an installed one.
    SdkRepository m_sdks;
    // Holds the "door" project folder and saved.kzp, which throughFile overwrites on each call.
    QTemporaryDir m_tmp;
    QString m_projectFile;
};

// The include folder and "afile" let includeQuestion tell apart three cases: an existing folder, a
// missing path, and a file that is not a folder.
void TestEditProjectDialog::initTestCase()
{
    initApplication();
    QVERIFY(m_sdks.add(QStringLiteral("1.2.3#a"), false));
    QVERIFY(m_sdks.add(QStringLiteral("2.0.0#b"), false));
    const QString project = m_tmp.path() + QStringLiteral("/door");
    QVERIFY(QDir().mkpath(project + QStringLiteral("/include")));
    QVERIFY(writeFile(project + QStringLiteral("/afile"), "x"));
    // Flags are left unset on purpose; the rest travels through as it is.
    m_projectFile = project + QStringLiteral("/Door.kzp");
    QVERIFY(QFile::copy(QStringLiteral(VZ_TEST_DATA_DIR "/data/door.kzp"), m_projectFile));
}

// Parses the file anew on each call, so no case sees another case's changes to a spec.
ProjectSpec TestEditProjectDialog::load(Translation translation) const
{
    ProjectSpec spec;
    ProjectParser2 parser;
    if (!parser.parseProjectFile(m_projectFile, &spec))
        qFatal("%s", qPrintable(parser.errorString()));
    // The translation widgets take clicks only while translation is on.
    if (translation == Translated)
        spec.translationFlag = 1;
    return spec;
}

// Giving the read spec the projectFile of `spec` means an == comparison with `spec` is not decided
// by which file was read.
ProjectSpec TestEditProjectDialog::throughFile(const ProjectSpec &spec)
{
    const QString path = m_tmp.path() + QStringLiteral("/saved.kzp");
    ProjectWriter2 writer(spec);
    if (!writer.saveFile(path))
        qFatal("%s", qPrintable(writer.errorString()));
    ProjectSpec read;
    ProjectParser2 parser;
    if (!parser.parseProjectFile(path, &read))
        qFatal("%s", qPrintable(parser.errorString()));
    read.projectFile = spec.projectFile;
    return read;
}

// The stored file leaves preprocess unset (-1), yet the dialog shows its box ticked. Saving
// without a click must still keep -1, as must every other unset flag.
void TestEditProjectDialog::untouchedSaveKeepsEverything()
{
    const ProjectSpec original = load();
    QCOMPARE(original.process.preprocessFlag, -1);
    {
        KzEditProjectDialog dialog;
        open(&dialog, original);
        save(&dialog);
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
        // Saved without a change, yet marked: the project decides.
        QVERIFY(dialog.spec().dirty);
        QVERIFY(dialog.spec() == original);

        const ProjectSpec read = throughFile(dialog.spec());
        QVERIFY(read == original);
        // The const_cast is needed only because flag() takes a non-const spec; the value is only
        // read.
        for (const char *name : { "svnversion", "strip", "strict", "preprocess", "translation", "mtd16" })
            QCOMPARE(*flag(const_cast<ProjectSpec &>(read), QLatin1String(name)), -1);
        QCOMPARE(read.translationBaseDir, QStringLiteral("/opt/lua"));
    }
    {
        // An unset Interactive, which a project file cannot hold, stays unset.
        ProjectSpec unset = original;
        unset.startupInteractive = -1;
        KzEditProjectDialog dialog;
        open(&dialog, unset);
        QVERIFY(!child<QCheckBox>(&dialog, "m_cb_interactive_after_startup")->isChecked());
        QVERIFY(child<QCheckBox>(&dialog, "m_cb_preprocess")->isChecked());
        QVERIFY(!child<QCheckBox>(&dialog, "m_cb_strip_lua")->isChecked());
        save(&dialog);
        QCOMPARE(dialog.spec().startupInteractive, -1);
        QVERIFY(dialog.spec() == unset);
    }
}

// start is the flag before opening (-1 means unset) and stored is the value after the clicks. An
// unset preprocess shows ticked, so one click stores 0. An unset strict shows unticked, so one
// click stores 1 and a second click stores 0.
void TestEditProjectDialog::clicksStoreZeroOrOne_data()
{
    QTest::addColumn<QByteArray>("box");
    QTest::addColumn<QString>("flag");
    QTest::addColumn<int>("start");
    QTest::addColumn<int>("clicks");
    QTest::addColumn<int>("stored");

    QTest::newRow("strict ticked") << QByteArray("m_cb_strict_lua") << "strict" << -1 << 1 << 1;
    QTest::newRow("strict ticked and unticked") << QByteArray("m_cb_strict_lua") << "strict" << -1 << 2 << 0;
    QTest::newRow("strip unticked") << QByteArray("m_cb_strip_lua") << "strip" << 1 << 1 << 0;
    QTest::newRow("preprocessor shown on, unticked") << QByteArray("m_cb_preprocess") << "preprocess" << -1 << 1 << 0;
    QTest::newRow("preprocessor ticked") << QByteArray("m_cb_preprocess") << "preprocess" << 0 << 1 << 1;
    QTest::newRow("subversion ticked") << QByteArray("m_cb_svnversion") << "svnversion" << -1 << 1 << 1;
    QTest::newRow("interactive ticked") << QByteArray("m_cb_interactive_after_startup") << "interactive" << 0 << 1 << 1;
    QTest::newRow("interactive unticked") << QByteArray("m_cb_interactive_after_startup") << "interactive" << 1 << 1 << 0;
    QTest::newRow("translation ticked") << QByteArray("m_cb_lupdate") << "translation" << -1 << 1 << 1;
    QTest::newRow("translation ticked and unticked") << QByteArray("m_cb_lupdate") << "translation" << -1 << 2 << 0;
}

// The flag is checked in the dialog's spec before Save, then after the file round trip. Putting
// the start value back makes the remaining fields comparable with the loaded spec.
void TestEditProjectDialog::clicksStoreZeroOrOne()
{
    QFETCH(QByteArray, box);
    QFETCH(QString, flag);
    QFETCH(int, start);
    QFETCH(int, clicks);
    QFETCH(int, stored);

    ProjectSpec spec = load();
    *::flag(spec, flag) = start;
    KzEditProjectDialog dialog;
    open(&dialog, spec);
    clickBox(&dialog, box.constData(), clicks);

    // Stored at once, before Save.
    QCOMPARE(*::flag(const_cast<ProjectSpec &>(dialog.spec()), flag), stored);
    save(&dialog);
    QCOMPARE(dialog.result(), int(QDialog::Accepted));
    ProjectSpec read = throughFile(dialog.spec());
    QCOMPARE(*::flag(read, flag), stored);
    // Nothing else moved.
    *::flag(read, flag) = start;
    QVERIFY(read == spec);
}

// The field shows the old models "Z7r3, Z7.5p1". The retyped list gives three targets in the typed
// order. Z7.5p1 is the old second target with its flags. X is a default TargetSpec. The quoted
// "Z7r3 " is trimmed and matches the old first target, with verbose 2. Name and version are
// trimmed, but the startup file keeps its leading blank.
void TestEditProjectDialog::targetsKeepFlagsOfKeptModels()
{
    const ProjectSpec original = load();
    KzEditProjectDialog dialog;
    open(&dialog, original);
    QCOMPARE(child<QLineEdit>(&dialog, "m_le_targets")->text(), QStringLiteral("Z7r3, Z7.5p1"));
    retype(&dialog, "m_le_targets", QStringLiteral(" Z7.5p1 ,X,\"Z7r3 \""));
    retype(&dialog, "m_le_name", QStringLiteral("  Door 2 "));
    retype(&dialog, "m_le_version", QStringLiteral(" 2.0 "));
    retype(&dialog, "m_le_startupfile", QStringLiteral(" start.lua"));
    save(&dialog);
    QCOMPARE(dialog.result(), int(QDialog::Accepted));

    const ProjectSpec read = throughFile(dialog.spec());
    QCOMPARE(read.name, QStringLiteral("Door 2"));
    QCOMPARE(read.version, QStringLiteral("2.0"));
    QCOMPARE(read.startupFile, QStringLiteral(" start.lua"));
    QCOMPARE(read.targets.size(), 3);
    QVERIFY(read.targets.at(0) == original.targets.at(1));
    QCOMPARE(read.targets.at(0).buildInstaller, 0);
    TargetSpec fresh;
    fresh.model = QStringLiteral("X");
    QVERIFY(read.targets.at(1) == fresh);
    // The trimmed field names the old model again, flags and all.
    QVERIFY(read.targets.at(2) == original.targets.at(0));
    QCOMPARE(read.targets.at(2).verbose, 2);
}

// The box is tristate. An empty base dir shows Unchecked, "/usr/lib/lua" shows Checked, and any
// other folder shows PartiallyChecked. Clicks from an own folder go Checked, then Unchecked, then
// PartiallyChecked. After three clicks the own folder is gone and "/usr/lib/lua" is stored.
void TestEditProjectDialog::longContext_data()
{
    QTest::addColumn<QString>("baseDir");
    QTest::addColumn<int>("clicks");
    QTest::addColumn<int>("shown");   // Qt::CheckState after the clicks
    QTest::addColumn<QString>("stored");

    QTest::newRow("off, untouched") << "" << 0 << int(Qt::Unchecked) << "";
    QTest::newRow("off, ticked") << "" << 1 << int(Qt::Checked) << "/usr/lib/lua";
    QTest::newRow("on, unticked") << "/usr/lib/lua" << 1 << int(Qt::Unchecked) << "";
    QTest::newRow("own folder, untouched") << "/opt/lua" << 0 << int(Qt::PartiallyChecked) << "/opt/lua";
    QTest::newRow("own folder, one click") << "/opt/lua" << 1 << int(Qt::Checked) << "/usr/lib/lua";
    QTest::newRow("own folder, two clicks") << "/opt/lua" << 2 << int(Qt::Unchecked) << "";
    QTest::newRow("own folder, three clicks") << "/opt/lua" << 3 << int(Qt::PartiallyChecked) << "/usr/lib/lua";
}

// Loaded with translation on so that the box takes the clicks.
void TestEditProjectDialog::longContext()
{
    QFETCH(QString, baseDir);
    QFETCH(int, clicks);
    QFETCH(int, shown);
    QFETCH(QString, stored);

    ProjectSpec spec = load(Translated);
    spec.translationBaseDir = baseDir;
    KzEditProjectDialog dialog;
    open(&dialog, spec);
    clickBox(&dialog, "m_cb_long_context", clicks);
    QCOMPARE(int(child<QCheckBox>(&dialog, "m_cb_long_context")->checkState()), shown);
    save(&dialog);
    QCOMPARE(throughFile(dialog.spec()).translationBaseDir, stored);
}

// The placeholders show the default file names. A field typed to exactly its default stores an
// empty string, as the "defaults typed out" row shows; only other names are stored. An unset flag
// with no clicks stays -1.
void TestEditProjectDialog::mtd16Fields_data()
{
    QTest::addColumn<int>("start");
    QTest::addColumn<int>("clicks");
    QTest::addColumn<QString>("definition");
    QTest::addColumn<QString>("header");
    QTest::addColumn<QString>("lua");
    QTest::addColumn<int>("flag");
    QTest::addColumn<QStringList>("stored");  // Source, Header, Lua as stored

    QTest::newRow("unset and untouched") << -1 << 0 << "" << "" << "" << -1 << QStringList{ "", "", "" };
    QTest::newRow("ticked") << -1 << 1 << "" << "" << "" << 1 << QStringList{ "", "", "" };
    QTest::newRow("unticked") << 1 << 1 << "" << "" << "" << 0 << QStringList{ "", "", "" };
    QTest::newRow("defaults typed out")
        << 1 << 0 << "Door.mtdef" << "include/mtd16.lh" << "root/usr/lib/lua/mtd16.lua" << 1 << QStringList{ "", "", "" };
    QTest::newRow("own files")
        << 1 << 0 << "defs/door.mtdef" << "include/msg.lh" << "root/msg.lua" << 1
        << QStringList{ "defs/door.mtdef", "include/msg.lh", "root/msg.lua" };
}

// retype with an empty string clears a field. In the rows that type nothing, all three fields end
// up empty.
void TestEditProjectDialog::mtd16Fields()
{
    QFETCH(int, start);
    QFETCH(int, clicks);
    QFETCH(QString, definition);
    QFETCH(QString, header);
    QFETCH(QString, lua);
    QFETCH(int, flag);
    QFETCH(QStringList, stored);

    ProjectSpec spec = load();
    spec.mtd16Flag = start;
    KzEditProjectDialog dialog;
    open(&dialog, spec);
    QCOMPARE(child<QLineEdit>(&dialog, "m_le_mtd16_definition_file")->placeholderText(), QStringLiteral("Door.mtdef"));
    QCOMPARE(child<QLineEdit>(&dialog, "m_le_mtd16_header_file")->placeholderText(), QStringLiteral("include/mtd16.lh"));
    QCOMPARE(child<QLineEdit>(&dialog, "m_le_mtd16_lua_file")->placeholderText(),
             QStringLiteral("root/usr/lib/lua/mtd16.lua"));
    clickBox(&dialog, "m_cb_mtd16_enabled", clicks);
    retype(&dialog, "m_le_mtd16_definition_file", definition);
    retype(&dialog, "m_le_mtd16_header_file", header);
    retype(&dialog, "m_le_mtd16_lua_file", lua);
    save(&dialog);

    QCOMPARE(dialog.spec().mtd16Flag, flag);
    QCOMPARE(dialog.spec().mtd16Source, stored.at(0));
    QCOMPARE(dialog.spec().mtd16Header.value, stored.at(1));
    QCOMPARE(dialog.spec().mtd16Lua.value, stored.at(2));
    const ProjectSpec read = throughFile(dialog.spec());
    QCOMPARE(read.mtd16Flag, flag);
    QVERIFY(read == dialog.spec());
}

// A null question means the dialog asks nothing and saves at once. With the preprocessor off, no
// path is checked, not even "missing". Blank lines are dropped, while entries keep their blanks
// and are escaped inside the rich text. For example, " R&D<old> " shows as " R&amp;D&lt;old&gt; ".
void TestEditProjectDialog::includeQuestion_data()
{
    QTest::addColumn<int>("preprocess");
    QTest::addColumn<QString>("includes");
    QTest::addColumn<QString>("question");   // null: none is asked
    QTest::addColumn<QStringList>("stored");

    const QString none;
    QTest::newRow("preprocessor off") << 0 << "missing\nafile" << none << QStringList{ "missing", "afile" };
    QTest::newRow("folders that exist") << -1 << "include\n\n$SDK/include\n" << none
                                        << QStringList{ "include", "$SDK/include" };
    QTest::newRow("missing and not a folder")
        << -1 << "missing\ninclude\nafile" << QStringLiteral(
               "One or more include paths are not valid: <div style=\"margin: 1em\">"
               "<b>missing</b> does not exist,<br><b>afile</b> is not a directory.</div>\nApply anyway?")
        << QStringList{ "missing", "include", "afile" };
    QTest::newRow("entry written into rich text")
        << 1 << " R&D<old> " << QStringLiteral(
               "One or more include paths are not valid: <div style=\"margin: 1em\">"
               "<b> R&amp;D&lt;old&gt; </b> does not exist.</div>\nApply anyway?")
        << QStringList{ " R&D<old> " };
}

// The includes are split on newlines, so the trailing and blank lines of
// "include\n\n$SDK/include\n" become empty entries. The box must still show the original text.
void TestEditProjectDialog::includeQuestion()
{
    QFETCH(int, preprocess);
    QFETCH(QString, includes);
    QFETCH(QString, question);
    QFETCH(QStringList, stored);

    // The box is disabled while the preprocessor is off, so the entries come
    // with the project; they show one per line.
    ProjectSpec spec = load();
    spec.process.preprocessFlag = preprocess;
    spec.process.includes = includes.split(QLatin1Char('\n'));
    KzEditProjectDialog dialog;
    open(&dialog, spec);
    QCOMPARE(child<QPlainTextEdit>(&dialog, "m_te_includes")->toPlainText(), includes);

    // First answer Cancel: the dialog stays open; then Apply.
    for (const QMessageBox::StandardButton answer : { QMessageBox::Cancel, QMessageBox::Apply }) {
        QString text, title;
        bool cancelIsDefault = false;
        const auto asked = TestModal::answer<QMessageBox>([&](QMessageBox *b) {
            text = b->text();
            title = b->windowTitle();
            cancelIsDefault = b->defaultButton() == b->button(QMessageBox::Cancel);
            QTest::mouseClick(b->button(answer), Qt::LeftButton);
        });
        save(&dialog);
        if (question.isNull()) {
            QVERIFY(!asked->answered());
            break;
        }
        QVERIFY(asked->answered());
        QCOMPARE(text, question);
        QCOMPARE(title, QStringLiteral("Project Properties"));
        QVERIFY(cancelIsDefault);
        QCOMPARE(dialog.isVisible(), answer == QMessageBox::Cancel);
    }
    QCOMPARE(dialog.result(), int(QDialog::Accepted));
    QCOMPARE(throughFile(dialog.spec()).process.includes, stored);
}

// The preselected code is "en" when there is no default; otherwise it is the default without its
// country, so "fr_CH" gives "fr". Picking a code already listed selects that row (row 1 for fr_CH)
// instead of adding it. Cancel leaves no current row, which is -1.
void TestEditProjectDialog::addLanguage_data()
{
    QTest::addColumn<QString>("defaultCode");
    QTest::addColumn<QStringList>("languages");
    QTest::addColumn<QString>("preselected");
    QTest::addColumn<QString>("pick");        // empty: Cancel
    QTest::addColumn<QStringList>("listed");
    QTest::addColumn<int>("current");

    QTest::newRow("no default: English") << "" << QStringList{ "de" } << "en" << "de_CH"
                                         << QStringList{ "de", "de_CH" } << 1;
    QTest::newRow("default language without its country") << "fr_CH" << QStringList{ "de" } << "fr" << "it"
                                                          << QStringList{ "de", "it" } << 1;
    QTest::newRow("listed language selected, not added")
        << "" << QStringList{ "de", "fr_CH", "it" } << "en" << "fr_CH" << QStringList{ "de", "fr_CH", "it" } << 1;
    QTest::newRow("cancelled") << "" << QStringList{ "de" } << "en" << "" << QStringList{ "de" } << -1;
}

// The remove button follows the current row, so it is enabled only when the add left a row
// selected.
void TestEditProjectDialog::addLanguage()
{
    QFETCH(QString, defaultCode);
    QFETCH(QStringList, languages);
    QFETCH(QString, preselected);
    QFETCH(QString, pick);
    QFETCH(QStringList, listed);
    QFETCH(int, current);

    ProjectSpec spec = load(Translated);
    spec.translationDefault = defaultCode;
    spec.translationLanguages = languages;
    KzEditProjectDialog dialog;
    open(&dialog, spec);

    QString shown;
    const auto answer = answerLanguage(pick, &shown);
    clickButton(&dialog, "m_pb_add_language");
    QVERIFY(answer->answered());
    QCOMPARE(shown, preselected);
    QCOMPARE(listedCodes(&dialog), listed);
    QCOMPARE(child<QListWidget>(&dialog, "m_lw_languages")->currentRow(), current);
    QCOMPARE(child<QToolButton>(&dialog, "m_pb_remove_language")->isEnabled(), current >= 0);

    save(&dialog);
    QCOMPARE(throughFile(dialog.spec()).translationLanguages, listed);
}

// The project file lists "de" then "fr_CH". Edit and Remove stay disabled until a row is current.
// An edit replaces the code in place and keeps the row current.
void TestEditProjectDialog::editAndRemoveLanguages()
{
    ProjectSpec spec = load(Translated);
    KzEditProjectDialog dialog;
    open(&dialog, spec);
    auto *list = child<QListWidget>(&dialog, "m_lw_languages");
    showTabOf(&dialog, list);
    QCOMPARE(list->item(1)->text(), QStringLiteral("French/Switzerland (fr_CH)"));
    QVERIFY(!child<QToolButton>(&dialog, "m_pb_edit_language")->isEnabled());

    list->setCurrentRow(0);
    QVERIFY(child<QToolButton>(&dialog, "m_pb_edit_language")->isEnabled());
    QString shown;
    {
        const auto answer = answerLanguage(QStringLiteral("it_IT"), &shown);
        clickButton(&dialog, "m_pb_edit_language");
        QVERIFY(answer->answered());
    }
    QCOMPARE(shown, QStringLiteral("de"));
    QCOMPARE(listedCodes(&dialog), QStringList({ "it_IT", "fr_CH" }));
    QCOMPARE(list->currentRow(), 0);

    // Editing may make a duplicate; nothing is checked.
    {
        const auto answer = answerLanguage(QStringLiteral("fr_CH"), &shown);
        clickButton(&dialog, "m_pb_edit_language");
        QVERIFY(answer->answered());
    }
    QCOMPARE(listedCodes(&dialog), QStringList({ "fr_CH", "fr_CH" }));

    // A double click edits too; Cancel changes nothing.
    {
        const auto answer = answerLanguage(QString(), &shown);
        // The first click makes row 1 current; the double click then opens the selection for that
        // row. Cancel leaves both rows as they were.
        const QPoint row = list->visualItemRect(list->item(1)).center();
        QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::NoModifier, row);
        QTest::mouseDClick(list->viewport(), Qt::LeftButton, Qt::NoModifier, row);
        QVERIFY(answer->answered());
    }
    QCOMPARE(list->currentRow(), 1);
    QCOMPARE(listedCodes(&dialog), QStringList({ "fr_CH", "fr_CH" }));

    // Removes the current row, which is row 1, so one "fr_CH" is left.
    clickButton(&dialog, "m_pb_remove_language");
    QCOMPARE(listedCodes(&dialog), QStringList({ "fr_CH" }));
    save(&dialog);
    QCOMPARE(throughFile(dialog.spec()).translationLanguages, QStringList({ "fr_CH" }));
}

// The field shows the verbose form of the default. A pick is written to the spec at once, and the
// next selection starts from it. Cancel keeps the current default.
void TestEditProjectDialog::defaultLanguage()
{
    ProjectSpec spec = load(Translated);
    KzEditProjectDialog dialog;
    open(&dialog, spec);
    auto *field = child<QLineEdit>(&dialog, "m_le_default_language");
    QCOMPARE(field->text(), QStringLiteral("English (en)"));

    QString shown;
    {
        const auto answer = answerLanguage(QStringLiteral("de_AT"), &shown);
        clickButton(&dialog, "m_pb_default_language");
        QVERIFY(answer->answered());
    }
    QCOMPARE(shown, QStringLiteral("en"));
    QCOMPARE(field->text(), QStringLiteral("German/Austria (de_AT)"));
    // Taken at once.
    QCOMPARE(dialog.spec().translationDefault, QStringLiteral("de_AT"));
    {
        const auto answer = answerLanguage(QString(), &shown);
        clickButton(&dialog, "m_pb_default_language");
        QVERIFY(answer->answered());
    }
    QCOMPARE(shown, QStringLiteral("de_AT"));
    QCOMPARE(dialog.spec().translationDefault, QStringLiteral("de_AT"));
}

// Each state is reached through the boxes, so a row's translation and mtd16 values are the result
// after one click. A blank name disables Save while a blank-only targets field does not; only an
// empty targets field does. Interactive needs a startup file. Includes stay enabled unless
// preprocess is 0. Edit and Remove need translation on and a current row.
void TestEditProjectDialog::enabling_data()
{
    QTest::addColumn<bool>("translation");
    QTest::addColumn<bool>("current");
    QTest::addColumn<QString>("startup");
    QTest::addColumn<int>("preprocess");
    QTest::addColumn<bool>("mtd16");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("targets");
    // save, interactive, includes, translation widgets, edit and remove, MTD16 groups
    QTest::addColumn<QList<bool>>("enabled");

    QTest::newRow("all on") << true << true << "main.lua" << 1 << true << "Door" << "Z7r3"
                            << QList<bool>{ true, true, true, true, true, true };
    QTest::newRow("all off") << false << true << "" << 0 << false << "Door" << "Z7r3"
                             << QList<bool>{ true, false, false, false, false, false };
    QTest::newRow("no current language") << true << false << "main.lua" << -1 << false << "Door" << "Z7r3"
                                         << QList<bool>{ true, true, true, true, false, false };
    QTest::newRow("blank name") << false << false << "main.lua" << -1 << false << "   " << "Z7r3"
                                << QList<bool>{ false, true, true, false, false, false };
    QTest::newRow("name with blanks around") << false << false << "" << -1 << false << " Door " << "Z7r3"
                                             << QList<bool>{ true, false, true, false, false, false };
    QTest::newRow("no targets") << false << false << "" << -1 << false << "Door" << ""
                                << QList<bool>{ false, false, true, false, false, false };
    QTest::newRow("blank target") << false << false << "" << -1 << false << "Door" << " "
                                  << QList<bool>{ true, false, true, false, false, false };
}

// Storing the opposite of the wanted value makes the single click below land on that value.
void TestEditProjectDialog::enabling()
{
    QFETCH(bool, translation);
    QFETCH(bool, current);
    QFETCH(QString, startup);
    QFETCH(int, preprocess);
    QFETCH(bool, mtd16);
    QFETCH(QString, name);
    QFETCH(QString, targets);
    QFETCH(QList<bool>, enabled);

    // Each state is reached through the boxes, as a user reaches it.
    ProjectSpec spec = load();
    spec.translationFlag = translation ? 0 : 1;
    spec.process.preprocessFlag = preprocess;
    spec.mtd16Flag = mtd16 ? 0 : 1;
    KzEditProjectDialog dialog;
    open(&dialog, spec);
    clickBox(&dialog, "m_cb_lupdate");
    clickBox(&dialog, "m_cb_mtd16_enabled");
    if (current)
        child<QListWidget>(&dialog, "m_lw_languages")->setCurrentRow(0);
    retype(&dialog, "m_le_startupfile", startup);
    retype(&dialog, "m_le_name", name);
    retype(&dialog, "m_le_targets", targets);

    QCOMPARE(standardButton(&dialog, QDialogButtonBox::Save)->isEnabled(), enabled.at(0));
    QCOMPARE(child<QWidget>(&dialog, "m_cb_interactive_after_startup")->isEnabled(), enabled.at(1));
    QCOMPARE(child<QWidget>(&dialog, "m_te_includes")->isEnabled(), enabled.at(2));
    for (const char *widget : { "m_lw_languages", "m_cb_long_context", "m_le_default_language",
                                "m_pb_default_language", "m_pb_add_language" })
        QVERIFY2(child<QWidget>(&dialog, widget)->isEnabled() == enabled.at(3), widget);
    QCOMPARE(child<QWidget>(&dialog, "m_pb_edit_language")->isEnabled(), enabled.at(4));
    QCOMPARE(child<QWidget>(&dialog, "m_pb_remove_language")->isEnabled(), enabled.at(4));
    QCOMPARE(child<QWidget>(&dialog, "m_grp_mtd16_input")->isEnabled(), enabled.at(5));
    QCOMPARE(child<QWidget>(&dialog, "m_grp_mtd16_output")->isEnabled(), enabled.at(5));

    // Save stays refused while disabled; languages outlive translation being off.
    dialog.accept();
    QCOMPARE(dialog.result() == QDialog::Accepted, enabled.at(0));
    if (enabled.at(0))
        QCOMPARE(dialog.spec().translationLanguages, QStringList({ "de", "fr_CH" }));
}

// An empty text finds no SDK directory, just as an unknown version does.
void TestEditProjectDialog::sdkFolderLine_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<bool>("found");

    QTest::newRow("installed") << "2.0.0#b" << true;
    QTest::newRow("not installed") << "9.9.9#x" << false;
    QTest::newRow("empty, no development tree") << "" << false;
}

// The folder line shows the directory of the project's SDK. Typing into the combo box's line edit
// changes spec.sdk at once. An unknown version shows the not-found text, bold and dark red in both
// active and inactive states. In every case the line's background matches the dialog's window
// color.
void TestEditProjectDialog::sdkFolderLine()
{
    QFETCH(QString, typed);
    QFETCH(bool, found);

    KzEditProjectDialog dialog;
    open(&dialog, load());
    auto *line = child<QLineEdit>(&dialog, "m_le_sdk_path");
    QCOMPARE(line->text(), m_sdks.sdkDir(QStringLiteral("1.2.3#a")));
    QVERIFY(!line->font().bold());

    auto *box = child<QComboBox>(&dialog, "m_cb_sdk");
    QCOMPARE(box->count(), 2);
    retype(box->lineEdit(), typed);
    QCOMPARE(dialog.spec().sdk, typed);
    if (found) {
        QCOMPARE(line->text(), m_sdks.sdkDir(typed));
        QVERIFY(!line->font().bold());
    } else {
        QCOMPARE(line->text(), QStringLiteral("SDK DIRECTORY NOT FOUND"));
        QVERIFY(line->font().bold());
        QCOMPARE(line->palette().color(QPalette::Text), QColor(150, 0, 0));
        QCOMPARE(line->palette().color(QPalette::Inactive, QPalette::Text), QColor(150, 0, 0));
    }
    QCOMPARE(line->palette().color(QPalette::Base), dialog.palette().color(QPalette::Window));

    // Chosen from the list: taken at once as well.
    box->setCurrentIndex(1);
    QCOMPARE(dialog.spec().sdk, QStringLiteral("1.2.3#a"));
    QCOMPARE(line->text(), m_sdks.sdkDir(QStringLiteral("1.2.3#a")));
}

QTEST_MAIN(TestEditProjectDialog)
#include "tst_edit_project_dialog.moc"
