// The whole build road from a project tab: the example project, copied to a
// folder of its own, built by the real kzmake of this build with the
// stand-in SDK, from the summary's buttons and the build strip. With
// VZ_SCREENSHOT set to a file name, the project tab after the build is saved
// there as a picture.
#include "workspace_fixture.h"

#include "kz_build_widget.h"
#include "kz_project.h"
#include "kz_project_widget.h"

#include <QLabel>
#include <QPushButton>
#include <QSettings>
#include <QSignalSpy>
#include <QtTest>

using namespace WorkspaceTest;

// Builds the example project on real kzmake through the project tab's buttons and a build strip,
// then checks the log lines and firmware images that result.
class TestKzBuildChain : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void buildFromSummary();
    void rebuildAndFixup();
    void brokenLuaFails();

private:
    QStringList images() const;
    // Clicks the button and waits for the end of the build; its result.
    bool build(QPushButton *button);
    QPushButton *summaryButton(const char *name) const;

    QTemporaryDir *dir = nullptr;
    QString folder;
    KzProjectWidget *tab = nullptr;
    KzProject *project = nullptr;
    QStringList log;
};

void TestKzBuildChain::initTestCase()
{
    QCoreApplication::setOrganizationName(QStringLiteral("Morvane"));
    QCoreApplication::setApplicationName(QStringLiteral("VantrelManager"));
    // The SDK root and program folder come from build macros, so kzmake and the SDK of this build
    // are used; VANTRELDIR is removed so the shell's value does not interfere.
    qputenv("VANTRELSDK", VZ_SDK_ROOT);
    qunsetenv("VANTRELDIR");
    Kzm::setProgramFolder(QStringLiteral(VZ_BIN_DIR));
}

void TestKzBuildChain::init()
{
    dir = new QTemporaryDir(TestFiles::tempBase("chain"));
    // The canonical path keeps paths comparable when the temporary folder is reached through a
    // symbolic link.
    folder = QDir(dir->path()).canonicalPath() + QStringLiteral("/demo");
    QVERIFY(TestFiles::copyTree(QStringLiteral(VZ_SOURCE_DIR "/examples/demo"), folder));
    project = new KzProject;
    QVERIFY(project->loadFile(folder + QStringLiteral("/demo.kzp")));
    tab = new KzProjectWidget;
    // Messages go both to the tab's terminal, checked through logText, and to log, which is
    // printed when a build check fails.
    connect(project, &KzProject::message, tab, QOverload<const QString &>::of(&KzProjectWidget::appendMessage));
    connect(project, &KzProject::message, this, [this](const QString &line) { log << line; });
    tab->setProject(project);
    tab->resize(900, 620);
    tab->show();
    // The summary buttons are clicked with QTest::mouseClick, which needs the tab to be on screen.
    QVERIFY(QTest::qWaitForWindowExposed(tab));
    // Lines from loading and showing the project are dropped, so each test's log starts with its
    // own build.
    log.clear();
}

void TestKzBuildChain::cleanup()
{
    delete tab;
    delete dir;
}

QStringList TestKzBuildChain::images() const
{
    return QDir(folder + QStringLiteral("/firmware")).entryList({QStringLiteral("*.kzf")}, QDir::Files, QDir::Name);
}

QPushButton *TestKzBuildChain::summaryButton(const char *name) const
{
    return tab->findChild<QPushButton *>(QLatin1String(name));
}

bool TestKzBuildChain::build(QPushButton *button)
{
    // The spy is set up before the click so a quickly finished build is not missed.
    QSignalSpy done(project, &KzProject::buildDone);
    QTest::mouseClick(button, Qt::LeftButton);
    // A build gets up to 240000 ms, four minutes; a timeout counts as a failed build.
    if (!done.wait(240000))
        return false;
    // The first argument of the first buildDone emission is the build's success flag.
    return done[0][0].toBool();
}

void TestKzBuildChain::buildFromSummary()
{
    QVERIFY2(build(summaryButton("m_pb_build")), qPrintable(log.join(QLatin1Char('\n'))));
    // withoutReloads removes the reload lines from the log, so the first and last lines are the
    // build's own markers.
    const QStringList lines = withoutReloads(log);
    // The markers carry terminal colour escape sequences, which pass into the log unchanged.
    QCOMPARE(lines.first(), QStringLiteral("[Build] \x1b[34mStart\x1b[0m"));
    QCOMPARE(lines.last(), QStringLiteral("[Build] \x1b[32mdone\x1b[0m"));
    // kzmake's own lines, and its tools', came in between.
    QVERIFY(lines.size() > 3);
    QVERIFY2(lines.filter(QStringLiteral("[kzmake]")).size() > 0, qPrintable(lines.join(QLatin1Char('\n'))));
    // The build is expected to yield four images in name order: a firmware and an install image
    // for each of Z7r3 and Z7r4.
    QCOMPARE(images(), QStringList({"Z7r3-Demo-1.0.0-firmware.kzf", "Z7r3-Demo-1.0.0-install.kzf",
                                    "Z7r4-Demo-1.0.0-firmware.kzf", "Z7r4-Demo-1.0.0-install.kzf"}));
    QCOMPARE(project->errorString(), QString());

    const QString info = tab->findChild<QLabel *>(QStringLiteral("m_lbl_info"))->text();
    QVERIFY2(info.contains(QStringLiteral("German: 5 total")), qPrintable(info));
    QVERIFY(logText(tab->findChild<TerminalWidget *>(QStringLiteral("m_tw_messages")))
                .contains(QStringLiteral("[Build] Project built successfully.")));

    const QString shot = qEnvironmentVariable("VZ_SCREENSHOT");
    // Without VZ_SCREENSHOT nothing is saved; with it, a failed save fails the test.
    if (!shot.isEmpty())
        QVERIFY(tab->grab().save(shot));
}

void TestKzBuildChain::rebuildAndFixup()
{
    QVERIFY(build(summaryButton("m_pb_build")));
    // A rebuild replaces every image, also one that a plain build would
    // keep as it is.
    const QString image = folder + QStringLiteral("/firmware/Z7r3-Demo-1.0.0-firmware.kzf");
    QVERIFY(TestFiles::readAll(image).startsWith("KZF1"));
    // The "stale" content takes away the KZF1 start, so the rebuild must have rewritten the file
    // for the next check to pass.
    TestFiles::writeAll(image, "stale");

    log.clear();
    QVERIFY2(build(summaryButton("m_pb_rebuild")), qPrintable(log.join(QLatin1Char('\n'))));
    QCOMPARE(images().size(), 4);
    QVERIFY(TestFiles::readAll(image).startsWith("KZF1"));

    // "Fixup" on the build strip cleans the firmware folder.
    QSettings().setValue(QStringLiteral("MainWindow/CleanFirmwareFolder"), true);
    // The setting is in place only while the strip is constructed and is removed straight after,
    // so it does not remain in the settings; the test then expects the strip's first button to be
    // labelled Fixup.
    KzBuildWidget strip;
    QSettings().remove(QStringLiteral("MainWindow/CleanFirmwareFolder"));
    strip.setProject(project);
    QPushButton *fixup = strip.findChildren<QPushButton *>().value(0);
    QCOMPARE(fixup->text(), QStringLiteral("Fixup"));
    log.clear();
    QVERIFY2(build(fixup), qPrintable(log.join(QLatin1Char('\n'))));
    // Fixup succeeds and leaves the firmware folder with no images at all.
    QCOMPARE(images(), QStringList());
}

void TestKzBuildChain::brokenLuaFails()
{
    // An unclosed function makes the Lua file invalid, so kzmake exits with 1.
    TestFiles::writeAll(folder + QStringLiteral("/root/usr/lib/lua/ui/menu.lua"), "function broken(\n");
    QVERIFY(!build(summaryButton("m_pb_build")));
    const QStringList lines = withoutReloads(log);
    QCOMPARE(lines.last(), QStringLiteral("[Build] \x1b[31mfailed\x1b[0m"));
    QCOMPARE(project->errorString(), QStringLiteral("Make process returned 1."));
    QVERIFY(images().isEmpty());

    const QStringList text = logText(tab->findChild<TerminalWidget *>(QStringLiteral("m_tw_messages")));
    const int failed = text.indexOf(QStringLiteral("[Build] Failed to build project."));
    // failed must be above 0, since at least one line comes before the failure report.
    QVERIFY2(failed > 0, qPrintable(text.join(QLatin1Char('\n'))));
    // The failure report is followed directly by the error string on the next line.
    QCOMPARE(text.value(failed + 1), QStringLiteral("[Build] Make process returned 1."));
    QVERIFY2(text.join(QLatin1Char('\n')).contains(QStringLiteral("menu.lua")), qPrintable(text.join(QLatin1Char('\n'))));
}

QTEST_MAIN(TestKzBuildChain)
#include "tst_kz_build_chain.moc"
