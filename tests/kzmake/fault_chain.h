// The real chain for tests of builds under faults: a program folder with a
// copy of kzmake beside links to the real tools, any of which a test may
// replace by a wrapper; a copy of the example project; and a check that
// every image of it is whole.
#ifndef KZMAKE_TEST_FAULT_CHAIN_H
#define KZMAKE_TEST_FAULT_CHAIN_H

#include "chain.h"
#include "requirement.h"
#include "test_tmp.h"

#include <QElapsedTimer>
#include <QScopedPointer>
#include <QTemporaryDir>
#include <QThread>

const char *const ChainTools[] = {"kzmkmtd", "kzlpp", "kzluac", "kzlupdate", "lrelease", "kzmkromfs", "kzlink"};

// Waits until the file exists; bounded.
inline bool waitForFile(const QString &path, int timeoutMs)
{
    QElapsedTimer clock;
    clock.start();
    while (!QFileInfo::exists(path)) {
        if (clock.elapsed() > timeoutMs)
            return false;
        QThread::msleep(20);
    }
    return true;
}

// Pauses the first run of a tool, once the marker folder can be made, and
// says so by a file; 60 s at most. Then the real program runs.
const char PauseScript[] =
    "#!/bin/sh\n"
    "if mkdir \"$KZSLOW/paused\" 2>/dev/null; then\n"
    "    : > \"$KZSLOW/ready\"\n"
    "    i=0; while [ $i -lt 600 ]; do sleep 0.1; i=$((i + 1)); done\n"
    "fi\n"
    "exec \"$KZREAL\" \"$@\"\n";

// The Lua compiler that kzluac runs, writing the first half of its output,
// pausing, and then writing the rest: a slow write caught in the middle.
const char SlowCompilerScript[] =
    "#!/bin/sh\n"
    "out=; prev=\n"
    "for a; do [ \"$prev\" = -o ] && out=$a; prev=$a; done\n"
    "\"$KZREAL\" \"$@\" || exit\n"
    "if mkdir \"$KZSLOW/paused\" 2>/dev/null; then\n"
    "    cp \"$out\" \"$KZSLOW/whole\"\n"
    "    head -c $(($(wc -c < \"$KZSLOW/whole\") / 2)) \"$KZSLOW/whole\" > \"$out\"\n"
    "    : > \"$KZSLOW/ready\"\n"
    "    i=0; while [ $i -lt 600 ]; do sleep 0.1; i=$((i + 1)); done\n"
    "    cp \"$KZSLOW/whole\" \"$out\"\n"
    "fi\n";

inline bool writeScript(const QString &path, const QByteArray &text)
{
    QFile::remove(path);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(text) != text.size())
        return false;
    file.close();
    return file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
}

class FaultChain
{
public:
    bool setUp();
    bool wrapTool(const QString &tool, const QByteArray &script);
    // Puts the real tool back in place of a wrapper.
    bool restoreTool(const QString &tool);
    QProcessEnvironment environment() const;
    Run kzmake(const QStringList &args = QStringList(), int timeoutMs = 180000);
    // Every image of the project is whole: the firmware images hold the
    // root image, and every compiled Lua file in it loads. Check
    // QTest::currentTestFailed() after.
    void checkImages();

    QScopedPointer<QTemporaryDir> dir;
    QString bin, project, slow, tmp;
};

inline bool FaultChain::setUp()
{
    dir.reset(new QTemporaryDir(TestTmp::folderTemplate(QStringLiteral("faults"))));
    if (!dir->isValid())
        return false;
    bin = dir->path() + QStringLiteral("/bin");
    project = dir->path() + QStringLiteral("/demo");
    slow = dir->path() + QStringLiteral("/slow");
    tmp = dir->path() + QStringLiteral("/tmp");
    if (!QDir().mkpath(bin) || !QDir().mkpath(slow) || !QDir().mkpath(tmp))
        return false;
    if (!QFile::copy(QStringLiteral(VZ_BIN_DIR "/kzmake"), bin + QStringLiteral("/kzmake")))
        return false;
    for (const char *tool : ChainTools) {
        if (!QFile::link(QStringLiteral(VZ_BIN_DIR "/") + QLatin1String(tool), bin + QLatin1Char('/') + QLatin1String(tool)))
            return false;
    }
    if (!TestFiles::copyTree(QStringLiteral(VZ_SOURCE_DIR "/examples/demo"), project))
        return false;
    // One target with its installer has every step; a second one only
    // takes time.
    QFile file(project + QStringLiteral("/demo.kzp"));
    if (!file.open(QIODevice::ReadOnly))
        return false;
    QByteArray text = file.readAll();
    file.close();
    text.replace("<Target Model=\"Z7r4\"/>", "");
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(text) == text.size();
}

inline bool FaultChain::wrapTool(const QString &tool, const QByteArray &script)
{
    return writeScript(bin + QLatin1Char('/') + tool, script);
}

inline bool FaultChain::restoreTool(const QString &tool)
{
    const QString path = bin + QLatin1Char('/') + tool;
    QFile::remove(path);
    return QFile::link(QStringLiteral(VZ_BIN_DIR "/") + tool, path);
}

inline QProcessEnvironment FaultChain::environment() const
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("VANTRELSDK"), QStringLiteral(VZ_SDK_ROOT));
    env.insert(QStringLiteral("KZSLOW"), slow);
    env.insert(QStringLiteral("TMPDIR"), tmp);
    // The slow Lua compiler comes first on the path when there is one.
    env.insert(QStringLiteral("PATH"), slow + QStringLiteral("/path:") + env.value(QStringLiteral("PATH")));
    return env;
}

inline Run FaultChain::kzmake(const QStringList &args, int timeoutMs)
{
    QProcessEnvironment env = environment();
    QMap<QString, QString> extra;
    for (const QString &key : env.keys())
        extra.insert(key, env.value(key));
    TestChild::Options options;
    options.workingDirectory = project;
    options.environment = extra;
    options.timeoutMs = timeoutMs;
    return TestChild::run(bin + QStringLiteral("/kzmake"), args, options);
}

inline void FaultChain::checkImages()
{
    VZ_REQUIRE_PROGRAM(QFileInfo::exists(QStringLiteral("/usr/bin/lua5.4")), "lua5.4");
    const QByteArray root = readAll(project + QStringLiteral("/obj/root.romfs"));
    const QMap<QString, QByteArray> files = imageFiles(project + QStringLiteral("/obj/root.romfs"));
    QVERIFY2(!files.contains(QStringLiteral("<error>")), files.value(QStringLiteral("<error>")).constData());
    QStringList objects;
    for (auto it = files.cbegin(); it != files.cend(); ++it) {
        if (!it.key().startsWith(QLatin1String("/usr/lib/lua/")) || !it.value().startsWith("\x1bLua"))
            continue;
        const QString copy = dir->path() + QStringLiteral("/check/") + QString::number(objects.size()) + ".luo";
        QDir().mkpath(QFileInfo(copy).path());
        QFile out(copy);
        QVERIFY(out.open(QIODevice::WriteOnly));
        out.write(it.value());
        objects << copy;
    }
    QVERIFY(objects.size() >= 3);   // main, ui/menu and the definitions' table at least
    const QString check = dir->path() + QStringLiteral("/check/load.lua");
    QFile script(check);
    QVERIFY(script.open(QIODevice::WriteOnly));
    script.write("for i = 1, #arg do assert(loadfile(arg[i], 'b')) end\n");
    script.close();
    const Run lua = runProgram(QStringLiteral("/usr/bin/lua5.4"), strings({check}) + objects, dir->path());
    QVERIFY2(lua.exitCode == 0, lua.err.constData());
    const QByteArray qm = files.value(QStringLiteral("/usr/lib/translations/de.qm"));
    QVERIFY(qm.size() > 16);

    const LinkedImage firmware = splitImage(readAll(project + QStringLiteral("/firmware/Z7r3-Demo-1.0.0-firmware.kzf")));
    QCOMPARE(firmware.data, root);
    const LinkedImage installer = splitImage(readAll(project + QStringLiteral("/firmware/Z7r3-Demo-1.0.0-install.kzf")));
    const QString data = dir->path() + QStringLiteral("/check/installer.romfs");
    QFile out(data);
    QVERIFY(out.open(QIODevice::WriteOnly));
    out.write(installer.data);
    out.close();
    QCOMPARE(imageFiles(data).value(QStringLiteral("/usr/share/firmware.kzf")),
             readAll(project + QStringLiteral("/firmware/Z7r3-Demo-1.0.0-firmware.kzf")));
}

#endif
