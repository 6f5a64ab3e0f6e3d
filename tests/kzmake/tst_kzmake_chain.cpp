// The real chain: the example project built by kzmake with the real kzmkmtd
// and kzlpp and the stand-in SDK tools and SDK folder.
#include "chain.h"
#include "test_tmp.h"

#include <QTemporaryDir>

// One temporary copy of the example serves the whole test. exampleProject's three builds run in
// order, and each one relies on the outputs of the one before.
class TestChain : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void exampleProject();

private:
    Run kzmake(const QStringList &args = QStringList());
    // The tools that kzmake echoed, with their last argument.
    QStringList ranTools(const Run &run);

    // Made with the object; initTestCase copies the example into its demo folder.
    QTemporaryDir dir{TestTmp::folderTemplate(QStringLiteral("chain"))};
    QString project;
};

void TestChain::initTestCase()
{
    QVERIFY(dir.isValid());
    project = dir.path() + QStringLiteral("/demo");
    QVERIFY(TestFiles::copyTree(QStringLiteral(VZ_SOURCE_DIR "/examples/demo"), project));
}

Run TestChain::kzmake(const QStringList &args)
{
    // The environment holds only VANTRELSDK, pointing at the stub SDK root. kzmake runs from the
    // build folder with the project copy as its working folder.
    QProcessEnvironment env;
    env.insert(QStringLiteral("VANTRELSDK"), QStringLiteral(VZ_SDK_ROOT));
    return runProgram(QStringLiteral(VZ_BIN_DIR "/kzmake"), args, project, env);
}

// For each "[kzmake] " line, keeps the first and last space-separated words. For example,
// "[kzmake] kzlpp A B" gives "kzlpp B", and a line of one word gives that word twice. A line for a
// tool run in a subfolder starts with "(in", so that becomes its first word.
QStringList TestChain::ranTools(const Run &run)
{
    QStringList tools;
    for (const QByteArray &line : run.err.split('\n')) {
        if (!line.startsWith("[kzmake] "))
            continue;
        const QList<QByteArray> words = line.mid(9).split(' ');
        tools << QString::fromLocal8Bit(words.first() + ' ' + words.last());
    }
    return tools;
}

void TestChain::exampleProject()
{
    // First build from a clean copy. With --report, stdout holds nothing but the report line for
    // de.ts.
    const Run first = kzmake({QStringLiteral("--report")});
    QVERIFY2(first.exitCode == 0, first.err.constData());
    QCOMPARE(first.out, QByteArray("de.ts: en->de: 5 total, 0 unfinished, 0 obsolete\n"));

    // The stub SDK folder whose kernels each firmware image must carry.
    const QString sdk = QStringLiteral(VZ_SDK_ROOT "/sdk-1.0.0#stub");
    const QByteArray root = readAll(project + QStringLiteral("/obj/root.romfs"));
    // Each model's firmware image holds that model's kernel and, as its data, the same root image.
    for (const char *model : {"Z7r3", "Z7r4"}) {
        const LinkedImage firmware = splitImage(readAll(
            project + QStringLiteral("/firmware/%1-Demo-1.0.0-firmware.kzf").arg(QLatin1String(model))));
        QCOMPARE(firmware.magic, QByteArray("KZF1"));
        QCOMPARE(firmware.name, QByteArray("Demo"));
        QCOMPARE(firmware.version, QByteArray("1.0.0"));
        QCOMPARE(firmware.kernel, readAll(sdk + QStringLiteral("/kernel/%1-kernel.bin").arg(QLatin1String(model))));
        QCOMPARE(firmware.data, root);
    }

    // The root image: the SDK's base and Lua images, the compiled sources
    // under their own names, the translation and the start-up files.
    QString label;
    const QMap<QString, QByteArray> files = imageFiles(project + QStringLiteral("/obj/root.romfs"), &label);
    QCOMPARE(label, QStringLiteral("root"));
    // A QMap's keys come out sorted, so this list is in sorted order, not the order of the image.
    QCOMPARE(files.keys(), strings({"/etc/autoexec.lua", "/etc/issue", "/etc/version",
                                    "/usr/lib/lua/main.lua", "/usr/lib/lua/mtd16.lua",
                                    "/usr/lib/lua/strict.lua", "/usr/lib/lua/tr.lua",
                                    "/usr/lib/lua/ui/menu.lua", "/usr/lib/translations/de.qm"}));
    QCOMPARE(files.value(QStringLiteral("/etc/version")), QByteArray("1.0.0\n"));
    // The project's own sources must be compiled Lua chunks, recognised by the "\x1bLua" signature
    // at their start.
    for (const char *lua : {"/usr/lib/lua/main.lua", "/usr/lib/lua/mtd16.lua", "/usr/lib/lua/ui/menu.lua"})
        QVERIFY2(files.value(QLatin1String(lua)).startsWith("\x1bLua"), lua);
    QVERIFY(files.value(QStringLiteral("/etc/autoexec.lua")).contains("loadfile(\"/usr/lib/lua/main.lua\")"));
    QVERIFY(files.value(QStringLiteral("/usr/lib/translations/de.qm")).size() > 16);
    // The generated MTD16 table holds the definitions' enumerations.
    QVERIFY(readAll(project + QStringLiteral("/root/usr/lib/lua/mtd16.lua")).contains("Auto"));

    // Installers: the firmware image inside, and the boot loader for Z7r3 only.
    for (const char *model : {"Z7r3", "Z7r4"}) {
        const LinkedImage installer = splitImage(readAll(
            project + QStringLiteral("/firmware/%1-Demo-1.0.0-install.kzf").arg(QLatin1String(model))));
        QCOMPARE(installer.name, QByteArray("Demo [Installer]"));
        // The installer's data part is written to a file because imageFiles reads from a path.
        // Each pass of the loop overwrites the same file.
        const QString data = dir.path() + QStringLiteral("/installer.romfs");
        QFile out(data);
        QVERIFY(out.open(QIODevice::WriteOnly));
        out.write(installer.data);
        out.close();
        const QMap<QString, QByteArray> content = imageFiles(data);
        QCOMPARE(content.value(QStringLiteral("/usr/share/firmware.kzf")),
                 readAll(project + QStringLiteral("/firmware/%1-Demo-1.0.0-firmware.kzf").arg(QLatin1String(model))));
        // True exactly when the model is Z7r3.
        QCOMPARE(content.contains(QStringLiteral("/usr/share/mbr.bin")), qstrcmp(model, "Z7r3") == 0);
        QVERIFY(content.contains(QStringLiteral("/etc/installer.lua")));
    }

    // A second build runs no Lua, MTD16 or translation tool; the images are
    // made again.
    const Run second = kzmake();
    QVERIFY2(second.exitCode == 0, second.err.constData());
    // One kzmkromfs line and two kzlink lines, matched by their first and last words.
    QCOMPARE(ranTools(second), strings({"kzmkromfs ...",
                                        "kzlink 1.0.0", "kzlink 1.0.0"}));

    // One source changed: only its own tools, then translations and images.
    QFile main(project + QStringLiteral("/root/usr/lib/lua/main.lua"));
    QVERIFY(main.open(QIODevice::ReadWrite));
    QVERIFY(main.setFileTime(QDateTime::currentDateTime(), QFileDevice::FileModificationTime));
    main.close();
    const Run third = kzmake();
    QVERIFY2(third.exitCode == 0, third.err.constData());
    // "(in ../root/usr/lib/lua/main.lua" is the translation updater's line, run in a subfolder. It
    // starts with "(in" and ends with the changed source, so those are the two words ranTools
    // keeps.
    QCOMPARE(ranTools(third), strings({"kzlpp root/usr/lib/lua/main.lua",
                                       "kzluac obj/root/usr/lib/lua/main.lui",
                                       "(in ../root/usr/lib/lua/main.lua",
                                       "lrelease obj/translations/de.qm", "kzmkromfs ...",
                                       "kzlink 1.0.0", "kzlink 1.0.0"}));
    // The translations survive the update.
    QVERIFY(readAll(project + QStringLiteral("/translations/de.ts")).contains("<translation>automatisch</translation>"));
}

QTEST_GUILESS_MAIN(TestChain)
#include "tst_kzmake_chain.moc"
