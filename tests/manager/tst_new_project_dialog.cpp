// The New Project dialog driven as a user drives it: typed names and
// folders, the proposed folder following the name, Browse, OK and the
// description it hands back.
#include "dialog_fixture.h"
#include "dialog_answers.h"

#include "docpath.h"
#include "kz_new_project_dialog.h"

#include <QComboBox>
#include <QFileDialog>
#include <QLineEdit>
#include <QSettings>
#include <QtTest>

using namespace DialogTest;

namespace {

// The dialog reads this QSettings key too; init() removes it before every test so each one starts
// from the fallback folder.
const char SettingKey[] = "Preferences/DefaultProjectDirectory";

QLineEdit *field(QWidget *dialog, const char *name)
{
    // Finds the line edit by its object name in the form; a renamed field gives null.
    return dialog->findChild<QLineEdit *>(QLatin1String(name));
}

// Replaces a field's text by typing, as a user does after selecting it all.
void retype(QLineEdit *edit, const QString &text)
{
    // Clears the field by key presses rather than setText, so the dialog sees a user edit as it
    // would in real use.
    edit->selectAll();
    QTest::keyClick(edit, Qt::Key_Backspace);
    QTest::keyClicks(edit, text);
}

bool okEnabled(QWidget *dialog)
{
    // Unlike the language dialog, the button box is found without a name here.
    return standardButton(dialog, QDialogButtonBox::Ok)->isEnabled();
}

} // namespace

class TestNewProjectDialog : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void directoryFollowsName_data();
    void directoryFollowsName();
    void specAfterOk_data();
    void specAfterOk();
    void defaultDirFallbacks_data();
    void defaultDirFallbacks();
    void browseStartFolder_data();
    void browseStartFolder();
    void browsePicksFolder();
    void sdkList();
    void altKMovesToSdk();

private:
    // Replaces the markers "@docs", "@tmp" and "@set" of a table row.
    QString expand(QString text) const;

    // Holds the fake SDKs made in initTestCase, whose order sdkList checks.
    SdkRepository m_sdks;
    QTemporaryDir m_tmp;
    // An existing folder under m_tmp, used as the configured default project folder.
    QString m_setFolder;
};

void TestNewProjectDialog::initTestCase()
{
    initApplication();
    QVERIFY(m_tmp.isValid());
    // The rows use m_setFolder as an existing folder and plain-file as a path that exists but is
    // no folder.
    m_setFolder = m_tmp.path() + QStringLiteral("/projects");
    QVERIFY(QDir().mkpath(m_setFolder));
    QVERIFY(writeFile(m_tmp.path() + QStringLiteral("/plain-file"), "x"));
    // sdkList expects these as 1.10.0#b, 1.2.3#b, 1.2.3#a, 0.9.9#z: the versions are ordered by
    // number, not text, and a tie puts the larger suffix first.
    for (const char *version : { "1.2.3#a", "1.10.0#b", "0.9.9#z", "1.2.3#b" })
        QVERIFY(m_sdks.add(QLatin1String(version), false));
    // Neither a version nor a folder: not listed.
    QVERIFY(QDir().mkpath(m_sdks.root() + QStringLiteral("/sdk-1.2#x")));
    // A file carrying an SDK-like name must not be listed either.
    QVERIFY(writeFile(m_sdks.root() + QStringLiteral("/sdk-2.0.0#file"), "x"));
}

void TestNewProjectDialog::init()
{
    QSettings().remove(QLatin1String(SettingKey));
}

QString TestNewProjectDialog::expand(QString text) const
{
    text.replace(QLatin1String("@docs"), Tools::documentsPath());
    text.replace(QLatin1String("@tmp"), m_tmp.path());
    text.replace(QLatin1String("@set"), m_setFolder);
    return text;
}

void TestNewProjectDialog::directoryFollowsName_data()
{
    QTest::addColumn<QString>("setting");    // default project folder, empty for none
    QTest::addColumn<QString>("name");       // typed first
    QTest::addColumn<QString>("directory");  // then typed over the directory, unless null
    QTest::addColumn<QString>("more");       // then typed after the name
    QTest::addColumn<QString>("expected");
    QTest::addColumn<bool>("ok");

    const QString none;
    // With no name typed, the proposal is the documents folder plus a separator, and OK stays off.
    QTest::newRow("fresh") << none << "" << none << "" << "@docs/" << false;
    QTest::newRow("name") << none << "Door" << none << "" << "@docs/Door/" << true;
    QTest::newRow("unsafe characters dropped") << none << "Door:Panel" << none << "" << "@docs/DoorPanel/" << true;
    // A name made only of unsafe characters strips to nothing, so no folder is proposed and OK
    // stays off.
    QTest::newRow("name of unsafe characters only") << none << ":/\\?*" << none << "" << "@docs/" << false;
    QTest::newRow("setting names a folder") << "@set" << "Door" << none << "" << "@set/Door/" << true;
    // A setting naming a folder that does not exist falls back to the documents folder.
    QTest::newRow("setting names no folder") << "@tmp/missing" << "Door" << none << "" << "@docs/Door/" << true;
    // Once the directory is typed to point somewhere unrelated, typing more of the name leaves it
    // alone.
    QTest::newRow("pointed elsewhere, stops following")
        << none << "Door" << "@tmp/elsewhere" << "X" << "@tmp/elsewhere" << true;
    // @tmp/Door reads as base @tmp plus the name Door, so @tmp becomes the new base. Typing X then
    // gives @tmp/DoorX/.
    QTest::newRow("pointed at base + name, follows there")
        << none << "Door" << "@tmp/Door" << "X" << "@tmp/DoorX/" << true;
    // Pointing at the default folder itself, with or without one trailing separator, disables OK.
    // With two separators OK is enabled again.
    QTest::newRow("default folder") << "@set" << "Door" << "@set" << "" << "@set" << false;
    QTest::newRow("default folder with separator") << "@set" << "Door" << "@set/" << "" << "@set/" << false;
    QTest::newRow("default folder with two separators") << "@set" << "Door" << "@set//" << "" << "@set//" << true;
    // An emptied directory stays empty even when the name changes, and OK stays on. specAfterOk's
    // "no folder" row shows the file then has no folder.
    QTest::newRow("emptied directory") << none << "Door" << "" << "" << "" << true;
    QTest::newRow("emptied directory, name typed on") << none << "Door" << "" << "X" << "" << true;
}

void TestNewProjectDialog::directoryFollowsName()
{
    QFETCH(QString, setting);
    QFETCH(QString, name);
    QFETCH(QString, directory);
    QFETCH(QString, more);
    QFETCH(QString, expected);
    QFETCH(bool, ok);

    // An empty setting means the key stays removed by init(); it is written before construction,
    // where the first proposal is made.
    if (!setting.isEmpty())
        QSettings().setValue(QLatin1String(SettingKey), expand(setting));
    KzNewProjectDialog dialog;
    QTest::keyClicks(field(&dialog, "m_le_name"), name);
    // A null directory means "don't touch"; an empty one means "clear it", as the "emptied
    // directory" rows need.
    if (!directory.isNull())
        retype(field(&dialog, "m_le_directory"), expand(directory));
    QTest::keyClicks(field(&dialog, "m_le_name"), more);

    QCOMPARE(field(&dialog, "m_le_directory")->text(), expand(expected));
    QCOMPARE(okEnabled(&dialog), ok);
    // acceptable() must agree with the OK button in every row.
    QCOMPARE(dialog.acceptable(), ok);
}

void TestNewProjectDialog::specAfterOk_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("targets");
    QTest::addColumn<QString>("directory");  // typed over the proposal unless null
    QTest::addColumn<QString>("file");
    QTest::addColumn<QStringList>("models");

    const QString proposed;
    // The unsafe colon is dropped from the folder and file name, but the spec below keeps the name
    // exactly as typed.
    QTest::newRow("proposal") << "Door:Panel" << "Z7r3, Z7.5p1" << proposed
                              << "@docs/DoorPanel/DoorPanel.kzp" << QStringList{ "Z7r3", "Z7.5p1" };
    // The name is not trimmed: its spaces reach the path. The targets are split on commas and
    // trimmed, and empty entries are kept.
    QTest::newRow("fields trimmed, empty kept") << " Door " << " a ,  ,b" << proposed
                                                << "@docs/ Door / Door .kzp" << QStringList{ "a", "", "b" };
    QTest::newRow("blanks only") << "Door" << "   " << proposed << "@docs/Door/Door.kzp" << QStringList{ "" };
    // A quoted field keeps its comma inside one target.
    QTest::newRow("quoted field") << "Door" << "\"x, y\",z" << proposed << "@docs/Door/Door.kzp"
                                  << QStringList{ "x, y", "z" };
    // A typed folder is used as it is, with the name plus .kzp inside it.
    QTest::newRow("own folder") << "Door" << "Z7r3" << "@tmp/work/" << "@tmp/work/Door.kzp" << QStringList{ "Z7r3" };
    // An empty folder yields a bare file name.
    QTest::newRow("no folder") << "Door" << "Z7r3" << "" << "Door.kzp" << QStringList{ "Z7r3" };
}

void TestNewProjectDialog::specAfterOk()
{
    QFETCH(QString, name);
    QFETCH(QString, targets);
    QFETCH(QString, directory);
    QFETCH(QString, file);
    QFETCH(QStringList, models);

    KzNewProjectDialog dialog;
    // Shown so that the mouse click on OK reaches the button.
    dialog.show();
    QTest::keyClicks(field(&dialog, "m_le_name"), name);
    retype(field(&dialog, "m_le_targets"), targets);
    if (!directory.isNull())
        retype(field(&dialog, "m_le_directory"), expand(directory));
    auto *sdk = dialog.findChild<QComboBox *>(QStringLiteral("m_cb_sdk"));
    // Index 1 is 1.2.3#b in the order sdkList checks, which is why the expected spec names that
    // SDK.
    sdk->setCurrentIndex(1);

    QVERIFY(okEnabled(&dialog));
    QTest::mouseClick(standardButton(&dialog, QDialogButtonBox::Ok), Qt::LeftButton);
    QCOMPARE(dialog.result(), int(QDialog::Accepted));

    ProjectSpec expected;
    expected.clear();
    expected.projectFile = expand(file);
    expected.name = name;
    expected.setSdk(QStringLiteral("1.2.3#b"));
    for (const QString &model : models) {
        TargetSpec target;
        target.model = model;
        expected.targets.append(target);
    }
    // The file and target count are compared first, so a mismatch shows which part differs before
    // the whole-spec comparison.
    QCOMPARE(dialog.spec().projectFile, expected.projectFile);
    QCOMPARE(dialog.spec().targets.size(), models.size());
    QVERIFY(dialog.spec() == expected);
    // A spec fresh from the dialog is not marked dirty.
    QVERIFY(!dialog.spec().dirty);
}

void TestNewProjectDialog::defaultDirFallbacks_data()
{
    QTest::addColumn<QVariant>("setting");
    QTest::addColumn<QString>("expected");

    // An unset or empty setting, a missing path and a plain file all fall back to the documents
    // folder.
    QTest::newRow("unset") << QVariant() << "@docs";
    QTest::newRow("empty") << QVariant(QString()) << "@docs";
    QTest::newRow("a folder") << QVariant(QStringLiteral("@set")) << "@set";
    // A trailing separator in the setting is kept as written.
    QTest::newRow("a folder with separator") << QVariant(QStringLiteral("@set/")) << "@set/";
    QTest::newRow("missing") << QVariant(QStringLiteral("@tmp/gone")) << "@docs";
    QTest::newRow("a file") << QVariant(QStringLiteral("@tmp/plain-file")) << "@docs";
}

void TestNewProjectDialog::defaultDirFallbacks()
{
    QFETCH(QVariant, setting);
    QFETCH(QString, expected);

    if (setting.isValid())
        QSettings().setValue(QLatin1String(SettingKey), expand(setting.toString()));
    QCOMPARE(defaultDir(), expand(expected));

    // Read anew on every call: a change made elsewhere counts at once.
    QSettings().setValue(QLatin1String(SettingKey), m_tmp.path());
    QCOMPARE(defaultDir(), m_tmp.path());
}

void TestNewProjectDialog::browseStartFolder_data()
{
    QTest::addColumn<QString>("existing");  // folders made below @tmp/browse
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("start");

    QTest::newRow("typed folder exists") << "a/b/c" << "@tmp/browse/a/b/c" << "@tmp/browse/a/b/c";
    QTest::newRow("typed with separator") << "a/b/c" << "@tmp/browse/a/b/c/" << "@tmp/browse/a/b/c";
    // The parents of the typed path are tried in turn: f, e, d, c, then b, the fifth, which
    // exists.
    QTest::newRow("fifth candidate") << "a/b" << "@tmp/browse/a/b/c/d/e/f" << "@tmp/browse/a/b";
    // Only a exists, the sixth candidate, so the chooser starts in the configured folder instead.
    QTest::newRow("beyond five candidates") << "a" << "@tmp/browse/a/b/c/d/e/f" << "@set";
    QTest::newRow("relative name") << "" << "nowhere" << "@set";
    QTest::newRow("empty") << "" << "" << "@set";
}

void TestNewProjectDialog::browseStartFolder()
{
    QFETCH(QString, existing);
    QFETCH(QString, typed);
    QFETCH(QString, start);

    const QString base = m_tmp.path() + QStringLiteral("/browse");
    // The browse tree is rebuilt for each row, since rows create folders of different depths.
    QDir(base).removeRecursively();
    QVERIFY(QDir().mkpath(base + QLatin1Char('/') + existing));
    // The setting makes the fallback start folder distinct from the documents folder.
    QSettings().setValue(QLatin1String(SettingKey), m_setFolder);

    KzNewProjectDialog dialog;
    dialog.show();
    retype(field(&dialog, "m_le_directory"), expand(typed));
    const QString before = field(&dialog, "m_le_directory")->text();

    TestModal::FileDialogSeen seen;
    // Answers the chooser with an empty choice, records the folder and title it opened with, and
    // counts as cancelling it.
    const auto chooser = TestModal::chooseFile(QString(), &seen);
    QTest::mouseClick(dialog.findChild<QPushButton *>(QStringLiteral("m_pb_browse")), Qt::LeftButton);

    QVERIFY(chooser->answered());
    QCOMPARE(seen.directory, expand(start));
    QCOMPARE(seen.title, QStringLiteral("New Project"));
    // Cancelling the chooser changes nothing.
    QCOMPARE(field(&dialog, "m_le_directory")->text(), before);
}

void TestNewProjectDialog::browsePicksFolder()
{
    const QString picked = m_tmp.path() + QStringLiteral("/picked");
    QVERIFY(QDir().mkpath(picked));
    KzNewProjectDialog dialog;
    dialog.show();
    QTest::keyClicks(field(&dialog, "m_le_name"), QStringLiteral("Door"));

    const auto chooser = TestModal::answer<QFileDialog>([&](QFileDialog *chooser) {
        chooser->setDirectory(picked);
        static_cast<QDialog *>(chooser)->accept();
    });
    QTest::mouseClick(dialog.findChild<QPushButton *>(QStringLiteral("m_pb_browse")), Qt::LeftButton);
    QVERIFY(chooser->answered());
    // The picked folder is taken as it is, without a trailing separator.
    QCOMPARE(field(&dialog, "m_le_directory")->text(), picked);

    // A folder not named after the project ends the following.
    QTest::keyClicks(field(&dialog, "m_le_name"), QStringLiteral("X"));
    QCOMPARE(field(&dialog, "m_le_directory")->text(), picked);
}

void TestNewProjectDialog::sdkList()
{
    {
        KzNewProjectDialog dialog;
        auto *box = dialog.findChild<QComboBox *>(QStringLiteral("m_cb_sdk"));
        QStringList items;
        for (int i = 0; i < box->count(); ++i)
            items << box->itemText(i);
        QCOMPARE(items, QStringList({ "1.10.0#b", "1.2.3#b", "1.2.3#a", "0.9.9#z" }));
        // The first item, the highest version, is preselected.
        QCOMPARE(box->currentText(), QStringLiteral("1.10.0#b"));
        // The box is editable, so an SDK that is not listed can still be typed.
        QVERIFY(box->isEditable());
    }
    {
        // While hidden lives, no SDK is found and the box comes up empty.
        const SdkRepository::Hidden hidden(m_sdks);
        QVERIFY(hidden.ok());
        KzNewProjectDialog dialog;
        auto *box = dialog.findChild<QComboBox *>(QStringLiteral("m_cb_sdk"));
        QCOMPARE(box->count(), 0);
        QTest::keyClicks(field(&dialog, "m_le_name"), QStringLiteral("Door"));
        // A project without an SDK is still accepted, with an empty sdk in the spec.
        dialog.accept();
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
        QCOMPARE(dialog.spec().sdk, QString());
    }
}

void TestNewProjectDialog::altKMovesToSdk()
{
    KzNewProjectDialog dialog;
    dialog.show();
    dialog.activateWindow();
    // The dialog must be the active window before Alt+K can move focus by its shortcut.
    QVERIFY(QTest::qWaitForWindowActive(&dialog));
    auto *box = dialog.findChild<QComboBox *>(QStringLiteral("m_cb_sdk"));
    QVERIFY(!box->hasFocus());
    QTest::keyClick(&dialog, Qt::Key_K, Qt::AltModifier);
    // Focus may change only once the event loop runs, so this polls for up to 2000 ms.
    QTRY_VERIFY_WITH_TIMEOUT(box->hasFocus(), 2000);
}

QTEST_MAIN(TestNewProjectDialog)
#include "tst_new_project_dialog.moc"
