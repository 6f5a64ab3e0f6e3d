// The stand-in SDK tools: what kzmake passes to each and the outputs it
// relies on, including the single "@file" argument form.
#include "chain.h"
#include "test_tmp.h"

#include "report_parser.h"

#include <QMessageAuthenticationCode>
#include <QTemporaryDir>

class TestSdkStubs : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void romfsDestinations_data();
    void romfsDestinations();
    void romfsErrors();
    void linker();
    void luaCompilerLineMarkers();
    void translationUpdater();
    void lreleaseResponseFile();

private:
    QString path(const QString &name) const { return dir->path() + QLatin1Char('/') + name; }
    void write(const QString &name, const QByteArray &data)
    {
        QDir().mkpath(QFileInfo(path(name)).path());
        QFile file(path(name));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(data);
    }
    Run tool(const QString &name, const QStringList &args, bool viaResponseFile = false)
    {
        QStringList passed = args;
        if (viaResponseFile) {
            QFile rsp(path(QStringLiteral("args.rsp")));
            if (rsp.open(QIODevice::WriteOnly)) {
                for (const QString &arg : args)
                    rsp.write(arg.toLocal8Bit() + '\n');
            }
            passed = QStringList(QLatin1Char('@') + rsp.fileName());
        }
        return runProgram(QStringLiteral(VZ_BIN_DIR "/") + name, passed, dir->path());
    }

    QScopedPointer<QTemporaryDir> dir;
};

void TestSdkStubs::init()
{
    dir.reset(new QTemporaryDir(TestTmp::folderTemplate(QStringLiteral("stubs"))));
    QVERIFY(dir->isValid());
}

void TestSdkStubs::romfsDestinations_data()
{
    QTest::addColumn<bool>("viaResponseFile");
    QTest::newRow("arguments") << false;
    QTest::newRow("response file") << true;
}

void TestSdkStubs::romfsDestinations()
{
    QFETCH(bool, viaResponseFile);
    write(QStringLiteral("src/a.lua"), "a");
    write(QStringLiteral("src/lib/b.lua"), "b");
    write(QStringLiteral("src/.svn/entries"), "svn");
    write(QStringLiteral("obj/b.luo"), "compiled b");
    write(QStringLiteral("more/c.txt"), "c");
    write(QStringLiteral("single.lua"), "single");
    write(QStringLiteral("single.luo"), "compiled single");
    write(QStringLiteral("version.txt"), "1.0\n");
    QVERIFY(tool(QStringLiteral("kzmkromfs"), {"-o", "base.romfs", "--label", "base", "-i", "src/lib"}).exitCode == 0);

    const Run r = tool(QStringLiteral("kzmkromfs"),
                       {"-vv", "-x", ".svn", "-o", "out.romfs", "--label", "root",
                        "--merge", "base.romfs",
                        "-D", "/usr/lib/lua", "-i", "src", "-D", "lib/b.lua", "-i", "obj/b.luo",
                        "-i", "more",
                        "-D", "/opt/", "-i", "single.lua", "-D", "", "-i", "single.luo",
                        "-D", "/etc/version", "-i", "version.txt",
                        "-D", "usr/lib/translations/de.qm", "-i", "version.txt"},
                       viaResponseFile);
    QVERIFY2(r.exitCode == 0, r.err.constData());
    QVERIFY(r.err.contains("/usr/lib/lua/a.lua <- src/a.lua")); // -v names every file
    QString label;
    const QMap<QString, QByteArray> files = imageFiles(path(QStringLiteral("out.romfs")), &label);
    QCOMPARE(label, QStringLiteral("root"));
    QMap<QString, QByteArray> expected;
    expected.insert(QStringLiteral("/b.lua"), "b");
    expected.insert(QStringLiteral("/usr/lib/lua/a.lua"), "a");
    expected.insert(QStringLiteral("/usr/lib/lua/lib/b.lua"), "compiled b");
    // A relative destination names the place of the next file only.
    expected.insert(QStringLiteral("/usr/lib/lua/c.txt"), "c");
    expected.insert(QStringLiteral("/opt/single.lua"), "compiled single");
    expected.insert(QStringLiteral("/etc/version"), "1.0\n");
    expected.insert(QStringLiteral("/etc/version/usr/lib/translations/de.qm"), "1.0\n");
    QCOMPARE(files, expected);

    // Standard tar reads it.
    const Run tar = runProgram(QStringLiteral("tar"), {"tf", "out.romfs"}, dir->path());
    QCOMPARE(tar.exitCode, 0);
    QVERIFY(tar.out.contains("usr/lib/lua/lib/b.lua\n"));
}

void TestSdkStubs::romfsErrors()
{
    write(QStringLiteral("bad.romfs"), QByteArray(1024, 'x'));
    write(QStringLiteral("loop/a.lua"), "a");
    QVERIFY(QFile::link(QStringLiteral("."), path(QStringLiteral("loop/self"))));
    const struct { QStringList args; QByteArray message; } cases[] = {
        {{"-o", "x.romfs", "--merge", "bad.romfs"}, "bad.romfs is not a romfs image"},
        {{"-o", "x.romfs", "-i", "missing"}, "cannot find missing"},
        {{"-o", "x.romfs", "-i", "loop"}, "symbolic link loop at loop/self"},
        {{"-o"}, "usage: kzmkromfs"},
    };
    for (const auto &c : cases) {
        const Run r = tool(QStringLiteral("kzmkromfs"), c.args);
        QCOMPARE(r.exitCode, 1);
        QVERIFY2(r.err.contains(c.message), r.err.constData());
        QVERIFY(!QFileInfo::exists(path(QStringLiteral("x.romfs"))));
    }
}

void TestSdkStubs::linker()
{
    write(QStringLiteral("k.bin"), "kernel");
    write(QStringLiteral("d.romfs"), "data");
    write(QStringLiteral("key.pem"), "secret");
    Run r = tool(QStringLiteral("kzlink"), {"--kernel", "k.bin", "--data", "d.romfs", "--output",
                                            "out/a.kzf", "--name", "Demo", "--version", "1.0#12"});
    QVERIFY2(r.exitCode == 0, r.err.constData());
    LinkedImage image = splitImage(readAll(path(QStringLiteral("out/a.kzf"))));
    QCOMPARE(image.magic, QByteArray("KZF1"));
    QCOMPARE(image.flags, 0u);
    QCOMPARE(image.name, QByteArray("Demo"));
    QCOMPARE(image.version, QByteArray("1.0#12"));
    QCOMPARE(image.kernel, QByteArray("kernel"));
    QCOMPARE(image.data, QByteArray("data"));
    QCOMPARE(image.digest, QCryptographicHash::hash("kerneldata", QCryptographicHash::Sha256));

    r = tool(QStringLiteral("kzlink"), {"--kernel", "k.bin", "--data", "d.romfs", "--output", "b.kzf",
                                        "-C", "key.pem"}, true);
    QVERIFY2(r.exitCode == 0, r.err.constData());
    image = splitImage(readAll(path(QStringLiteral("b.kzf"))));
    QCOMPARE(image.flags, 1u);
    QCOMPARE(image.digest, QMessageAuthenticationCode::hash("kerneldata", "secret", QCryptographicHash::Sha256));

    // A name longer than its field is cut at a character, never inside one.
    const QString longName = QString(63, QLatin1Char('a')) + QChar(0xe9);
    r = tool(QStringLiteral("kzlink"), {"--kernel", "k.bin", "--data", "d.romfs", "--output",
                                        "long.kzf", "--name", longName});
    QVERIFY2(r.exitCode == 0, r.err.constData());
    QCOMPARE(splitImage(readAll(path(QStringLiteral("long.kzf")))).name, QByteArray(63, 'a'));

    r = tool(QStringLiteral("kzlink"), {"--kernel", "none.bin", "--data", "d.romfs", "--output", "c.kzf"});
    QCOMPARE(r.exitCode, 1);
    QVERIFY(r.err.startsWith("kzlink: cannot read none.bin"));
    QVERIFY(!QFileInfo::exists(path(QStringLiteral("c.kzf"))));
}

void TestSdkStubs::luaCompilerLineMarkers()
{
    // As kzlpp writes it: markers name the file and line of what follows.
    write(QStringLiteral("m.lui"), "#line 1 \"main.lua\"\nlocal a = 1\n#line 4 \"inc/x.lh\"\nlocal b = 2\nx = = 3\n");
    Run r = tool(QStringLiteral("kzluac"), {"-o", "m.luo", "--", "m.lui"});
    QCOMPARE(r.exitCode, 1);
    QVERIFY2(r.err.startsWith("kzluac: inc/x.lh:5:"), r.err.constData());
    QVERIFY(!QFileInfo::exists(path(QStringLiteral("m.luo"))));

    write(QStringLiteral("m.lui"), "#line 1 \"main.lua\"\nlocal a = 1\nprint(a)\n");
    r = tool(QStringLiteral("kzluac"), {"-s", "-o", "m.luo", "--", "m.lui"}, true);
    QVERIFY2(r.exitCode == 0, r.err.constData());
    QVERIFY(readAll(path(QStringLiteral("m.luo"))).startsWith("\x1bLua"));
}

void TestSdkStubs::translationUpdater()
{
    write(QStringLiteral("root/lib/a.lua"), "print(tr(\"Hello\"))\nprint(tr('It''s'), tr(\"x\\\"y\"))\n");
    write(QStringLiteral("translations/de.ts"),
          "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<!DOCTYPE TS>\n"
          "<TS version=\"2.1\" language=\"de\" sourcelanguage=\"en\"><context><name>a.lua</name>"
          "<message><source>Hello</source><translation>Hallo</translation></message>"
          "<message><source>Gone</source><translation>Weg</translation></message>"
          "</context><context><name>other.lua</name>"
          "<message><source>Kept</source><translation>Behalten</translation></message>"
          "</context></TS>\n");
    const QString ts = path(QStringLiteral("translations"));
    Run r = runProgram(QStringLiteral(VZ_BIN_DIR "/kzlupdate"),
                       {"--xml-report", "../obj/report.xml", "-B", "../root/lib", "--source-language",
                        "en", "--target-language", "de", "--ts", "de.ts", "../root/lib/a.lua"}, ts);
    QVERIFY2(r.exitCode == 0, r.err.constData());
    const QByteArray updated = readAll(path(QStringLiteral("translations/de.ts")));
    QVERIFY(updated.contains("<translation>Hallo</translation>"));
    QVERIFY(updated.contains("<translation type=\"vanished\">Weg</translation>"));
    QVERIFY(updated.contains("<translation>Behalten</translation>"));
    // Every text keeps the line it stands on.
    QCOMPARE(updated.count("<location filename=\"../root/lib/a.lua\" line=\"1\"/>"), 1);
    QCOMPARE(updated.count("<location filename=\"../root/lib/a.lua\" line=\"2\"/>"), 2);
    QVERIFY(updated.contains("<source>x&quot;y</source>") || updated.contains("<source>x\"y</source>"));

    TranslationReportParser report;
    QVERIFY2(report.parse(path(QStringLiteral("obj/report.xml"))), qPrintable(report.errorString()));
    QCOMPARE(report.reports.size(), 1);
    QCOMPARE(report.reports.at(0).fileName, QStringLiteral("de.ts"));
    QCOMPARE(report.reports.at(0).sourceLanguage, QStringLiteral("en"));
    QCOMPARE(report.reports.at(0).language, QStringLiteral("de"));
    QCOMPARE(report.reports.at(0).total, 4u); // Hello, It, x"y, Kept
    QCOMPARE(report.reports.at(0).unfinished, 2u);
    QCOMPARE(report.reports.at(0).obsolete, 1u);

    r = runProgram(QStringLiteral(VZ_BIN_DIR "/kzlupdate"),
                   {"--clearobsolete", "--xml-report", "../obj/report.xml", "--ts", "de.ts"}, ts);
    QVERIFY2(r.exitCode == 0, r.err.constData());
    QVERIFY(!readAll(path(QStringLiteral("translations/de.ts"))).contains("Weg"));
    QVERIFY(report.parse(path(QStringLiteral("obj/report.xml"))));
    QCOMPARE(report.reports.at(0).obsolete, 0u);
}

void TestSdkStubs::lreleaseResponseFile()
{
    write(QStringLiteral("de.ts"),
          "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<!DOCTYPE TS>\n"
          "<TS version=\"2.1\" language=\"de\"><context><name>a.lua</name>"
          "<message><source>Hello</source><translation>Hallo</translation></message>"
          "</context></TS>\n");
    const Run r = tool(QStringLiteral("lrelease"), {"-silent", "-nounfinished", "-removeidentical",
                                                    "de.ts", "-qm", "de.qm"}, true);
    QVERIFY2(r.exitCode == 0, r.err.constData());
    QVERIFY(readAll(path(QStringLiteral("de.qm"))).size() > 16);
}

QTEST_GUILESS_MAIN(TestSdkStubs)
#include "tst_sdk_stubs.moc"
