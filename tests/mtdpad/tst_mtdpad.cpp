// mtdpad's start-up, run in this process, and the program itself started
// as its users start it.
#include "window-test.h"

#include "mtdpad.h"
#include "test_tmp.h"

#include <QDir>
#include <QProcess>
#include <QSettings>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

using namespace MTD16;
using namespace WindowTest;

namespace {

// The window title ends in this text; a loaded or attempted file puts its name and a space before
// it.
const QString Bracket = QStringLiteral("[MTD16 tag editor]");
// The example definitions, which load as six rows.
const QString Demo = QStringLiteral(VZ_SOURCE_DIR "/examples/demo/demo.mtdef");

// Opens the stored settings of the named program under the organization name that mtdpad sets.
QSettings store(const char *application)
{
    return QSettings(QStringLiteral("Morvane"), QLatin1String(application));
}

} // namespace

class TestMtdpad : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void firstStart();
    void storedFileLoaded();
    void storedFileGone();
    void cancelOnCloseKeepsWindow();
    void otherProgramsSettingsUntouched();
    void programRuns();
};

void TestMtdpad::init()
{
    // Runs before each test, so stored paths and layouts from one test never reach the next.
    for (const char *application : { "mtdpad", "VantrelManager", "kzmsgui" }) {
        QSettings settings(QStringLiteral("Morvane"), QLatin1String(application));
        settings.clear();
    }
}

void TestMtdpad::firstStart()
{
    std::unique_ptr<EditorWindow> w(Mtdpad::start());
    QCOMPARE(QCoreApplication::organizationName(), QStringLiteral("Morvane"));
    QCOMPARE(QCoreApplication::applicationName(), QStringLiteral("mtdpad"));
    QVERIFY(!QApplication::windowIcon().isNull());
    QCOMPARE(w->windowTitle(), Bracket);
    QCOMPARE(model(*w)->rowCount(), 0);
}

void TestMtdpad::storedFileLoaded()
{
    store("mtdpad").setValue(QStringLiteral("MTD16Editor/LastOpenPath"), Demo);
    std::unique_ptr<EditorWindow> w(Mtdpad::start());
    // The stored last path is loaded at start, and its file name goes into the title.
    QCOMPARE(w->windowTitle(), "demo.mtdef " + Bracket);
    QCOMPARE(model(*w)->rowCount(), 6);
}

void TestMtdpad::storedFileGone()
{
    QTemporaryDir dir(TestTmp::folderTemplate(QStringLiteral("mtdpad")));
    const QString gone = dir.filePath(QStringLiteral("gone.mtdef"));
    store("mtdpad").setValue(QStringLiteral("MTD16Editor/LastOpenPath"), gone);
    QString text;
    // The answer is set up before start because the error box comes up while the window is being
    // built.
    const Pending critical = press(QMessageBox::Close, &text);
    std::unique_ptr<EditorWindow> w(Mtdpad::start());
    QVERIFY(critical->answered());
    // The message shows the path with the platform's native separators.
    QCOMPARE(text, QStringLiteral("Error: Failed to open input file %1.").arg(QDir::toNativeSeparators(gone)));
    // The title names the missing file even though nothing was loaded.
    QCOMPARE(w->windowTitle(), "gone.mtdef " + Bracket);
    QCOMPARE(model(*w)->rowCount(), 0);
}

void TestMtdpad::cancelOnCloseKeepsWindow()
{
    std::unique_ptr<EditorWindow> w(Mtdpad::start());
    w->show();
    QVERIFY(QTest::qWaitForWindowExposed(w.get()));
    // An inserted row leaves unsaved changes, so closing asks first.
    QVERIFY(trigger(*w, "Edit", "Insert after"));
    {
        // The scope ends this answer before the Discard answer is set up for the second close.
        const Pending cancel = press(QMessageBox::Cancel);
        QVERIFY(!w->close());
        QVERIFY(cancel->answered());
    }
    QVERIFY(w->isVisible());
    const Pending discard = press(QMessageBox::Discard);
    QVERIFY(w->close());
}

// Each program keeps its own last file and window layout.
void TestMtdpad::otherProgramsSettingsUntouched()
{
    store("VantrelManager").setValue(QStringLiteral("MTD16Editor/LastOpenPath"), QStringLiteral("/manager/defs.mtdef"));
    store("kzmsgui").setValue(QStringLiteral("MTD16Editor/Geometry"), QByteArray("tool"));
    store("mtdpad").setValue(QStringLiteral("MTD16Editor/LastOpenPath"), Demo);
    std::unique_ptr<EditorWindow> w(Mtdpad::start());
    w->show();
    // Closing writes mtdpad's own settings, including the window geometry checked below.
    QVERIFY(w->close());
    QCOMPARE(store("VantrelManager").value(QStringLiteral("MTD16Editor/LastOpenPath")).toString(),
             QStringLiteral("/manager/defs.mtdef"));
    // The single key each other program had is all it still has.
    QCOMPARE(store("VantrelManager").allKeys().size(), 1);
    QCOMPARE(store("kzmsgui").value(QStringLiteral("MTD16Editor/Geometry")).toByteArray(), QByteArray("tool"));
    QCOMPARE(store("kzmsgui").allKeys().size(), 1);
    QVERIFY(!store("mtdpad").value(QStringLiteral("MTD16Editor/Geometry")).toByteArray().isEmpty());
}

// The program from its folder, offscreen, on the example definitions: it
// stays up until ended.
void TestMtdpad::programRuns()
{
    store("mtdpad").setValue(QStringLiteral("MTD16Editor/LastOpenPath"), Demo);
    // The started program reads the settings from storage, so they are written out first.
    store("mtdpad").sync();
    QProcess program;
    // The program's output and errors show in this test's log.
    program.setProcessChannelMode(QProcess::ForwardedChannels);
    program.start(QStringLiteral(VZ_BIN_DIR "/mtdpad"), QStringList());
    QVERIFY(program.waitForStarted(10000));
    // A program still running after three seconds counts as staying up.
    QVERIFY2(!program.waitForFinished(3000), "mtdpad ended by itself");
    program.terminate();
    // Terminate is tried first, and kill is used only if the program has not ended within ten
    // seconds.
    if (!program.waitForFinished(10000)) {
        program.kill();
        QVERIFY(program.waitForFinished(10000));
    }
    // Running and ending the program leaves the stored last path as it was.
    QCOMPARE(store("mtdpad").value(QStringLiteral("MTD16Editor/LastOpenPath")).toString(), Demo);
}

QTEST_MAIN(TestMtdpad)
#include "tst_mtdpad.moc"
