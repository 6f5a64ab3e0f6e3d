/*
 * Tests SdkInstaller::installSDK against ZIP archives written into a fresh temporary folder and
 * installed into the VantrelSDK folder under the home directory. Each run starts from a shown
 * parent window, an empty repository and cleared settings. A Boxes object answers the message
 * boxes the installer opens and records them, so each test compares the exact sequence of boxes
 * and then the files left on disk. The cases cover a good install, refused archives that must
 * leave no repository behind, reinstalling over an existing SDK, the per-entry size limit, the
 * file dialog with its remembered folder, and the progress label.
 */
#include "installsdk.h"
#include "dialog_answers.h"
#include "sdkinfo.h"
#include "test_files.h"
#include "test_tmp.h"
#include "zip_writer.h"

#include <QAbstractButton>
#include <QDirIterator>
#include <QFileDialog>
#include <QMessageBox>
#include <QProgressDialog>
#include <QSettings>
#include <QtTest>

using TestZip::file;

// Needed so QTest::addColumn and QFETCH can carry QList<TestZip::Entry> through QVariant in
// refused_data and refused.
Q_DECLARE_METATYPE(TestZip::Entry)

namespace {

// The parent window gets this title in init, and Boxes flags any box whose window title differs
// from it.
const QString Title = QStringLiteral("Vantrel Manager");

// Answers every message box the installer shows and records it as
// "critical: text", "question: text" or "information: text". Questions get
// `reply`; the others their only button.
class Boxes
{
public:
    // The default of Yes is the reply to question boxes; reinstall passes No to test declining.
    explicit Boxes(QMessageBox::StandardButton reply = QMessageBox::Yes) : reply(reply)
    {
        // The timer polls every 10 ms. It still fires while installSDK sits in a box's modal event
        // loop, which is how boxes get answered without user input.
        timer.setInterval(10);
        QObject::connect(&timer, &QTimer::timeout, [this]() { answer(); });
        timer.start();
    }

    // Entries are added in the order the boxes were answered, so tests compare whole sequences,
    // not sets.
    QStringList seen;
    // Once set this stays true, so a single box with a different title fails the check.
    bool wrongTitle = false;

private:
    void answer()
    {
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        // Between boxes the active modal widget may be absent, not a message box, or not yet
        // shown; the timer then waits for its next tick.
        if (!box || !box->isVisible())
            return;
        const QString kind = box->icon() == QMessageBox::Critical      ? QStringLiteral("critical")
                             : box->icon() == QMessageBox::Question    ? QStringLiteral("question")
                             : box->icon() == QMessageBox::Information ? QStringLiteral("information")
                                                                       : QStringLiteral("other");
        seen << kind + QStringLiteral(": ") + box->text();
        wrongTitle = wrongTitle || box->windowTitle() != Title;
        // A box lacking the reply button (for example an OK-only information box) falls back to
        // its first button, which is that box's only choice.
        QAbstractButton *button = box->button(reply);
        if (!button)
            button = box->buttons().first();
        button->click();
    }

    QMessageBox::StandardButton reply;
    QTimer timer;
};

// Every file below root as "path=content", sorted.
QStringList tree(const QString &root)
{
    QStringList list;
    // Only files are listed, hidden ones included, so folder entries from an archive (such as
    // "sdk-2.4.1#r77/") never appear in the result.
    QDirIterator it(root, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        // Content is read as Latin-1, so any byte shows up as a character and the comparison stays
        // byte-exact for the ASCII test data.
        list << QDir(root).relativeFilePath(path) + QLatin1Char('=') + QString::fromLatin1(TestFiles::readAll(path));
    }
    // Sorting keeps the result independent of directory iteration order.
    list.sort();
    return list;
}

} // namespace

class TestInstallSdk : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void install();
    void refused_data();
    void refused();
    void reinstall_data();
    void reinstall();
    void sizeLimit();
    void askForArchive();
    void progressLabel();

private:
    QString archivePath() const { return work->filePath(QStringLiteral("sdk.zip")); }
    // Where the tests expect installs to land; init and cleanup delete it so no test sees
    // another's SDKs.
    QString repository() const { return QDir::homePath() + QStringLiteral("/VantrelSDK"); }

    std::unique_ptr<QTemporaryDir> work;
    std::unique_ptr<QWidget> window;
};

void TestInstallSdk::initTestCase()
{
    // These names pick the store that the default QSettings() constructor uses in init,
    // askForArchive and elsewhere.
    QCoreApplication::setOrganizationName(QStringLiteral("Morvane"));
    QCoreApplication::setApplicationName(QStringLiteral("VantrelManager"));
    // Removing VANTRELSDK keeps a value from the calling shell out of the run, since the tests
    // expect installs under repository().
    qunsetenv("VANTRELSDK");
}

void TestInstallSdk::init()
{
    work = std::make_unique<QTemporaryDir>(TestTmp::folderTemplate(QStringLiteral("installsdk")));
    QVERIFY(work->isValid());
    QDir(repository()).removeRecursively();
    // Clearing settings means askForArchive starts without a remembered archive, so its first
    // dialog opens in the default folder.
    QSettings().clear();
    window = std::make_unique<QWidget>();
    window->setWindowTitle(Title);
    // A visible parent is needed for boxes and the progress dialog to appear as modal children
    // carrying this title.
    window->show();
}

void TestInstallSdk::cleanup()
{
    // The window goes first so any child dialogs are destroyed before the temporary folder holding
    // the archive is removed.
    window.reset();
    work.reset();
    QDir(repository()).removeRecursively();
}

void TestInstallSdk::install()
{
    // The archive holds two folder entries next to its files. tree() ignores folders, so only the
    // two files are checked below. The version text is whatever follows "sdk-" in the top folder,
    // here 2.4.1#r77.
    QVERIFY(TestZip::writeZip(archivePath(), {file("sdk-2.4.1#r77/", ""), file("sdk-2.4.1#r77/bin/", ""),
                                              file("sdk-2.4.1#r77/bin/kzcc", "compiler", true),
                                              file("sdk-2.4.1#r77/doc/index.html", "<html/>")}));
    Boxes boxes;
    QVERIFY(SdkInstaller(window.get()).installSDK(archivePath()));
    QCOMPARE(boxes.seen, {QStringLiteral("information: The SDK 2.4.1#r77 installed successfully.")});
    QVERIFY(!boxes.wrongTitle);
    QCOMPARE(tree(repository()), QStringList({QStringLiteral("sdk-2.4.1#r77/bin/kzcc=compiler"),
                                              QStringLiteral("sdk-2.4.1#r77/doc/index.html=<html/>")}));
    // SDKInfo::sdkList must see the new SDK straight away, without a restart.
    QCOMPARE(SDKInfo::sdkList(), {QStringLiteral("2.4.1#r77")});
    // The progress dialog is gone with the installation.
    QVERIFY(window->findChildren<QProgressDialog *>().isEmpty());
}

void TestInstallSdk::refused_data()
{
    QTest::addColumn<QList<TestZip::Entry>>("entries");
    // When both entries and raw are empty (row "missing"), no file is written, so the archive path
    // does not exist.
    QTest::addColumn<QByteArray>("raw");   // written in place of an archive when set
    QTest::addColumn<QString>("message");  // %1 the archive, %2 the prefix

    const QString outside = QStringLiteral("%1 contains files that do not begin with %2.");
    const QString notSdk = QStringLiteral("%1 doesn't look like an SDK archive.");
    const QList<TestZip::Entry> none;
    QTest::newRow("missing") << none << QByteArray() << QStringLiteral("%1 does not exist.");
    QTest::newRow("not a zip") << none << QByteArray("plain text") << QStringLiteral("%1 is not a valid ZIP archive.");
    QTest::newRow("damaged") << none << QByteArray("PK but not really") << QStringLiteral("UNZIP: Could not open %1.");
    QTest::newRow("empty") << none << QByteArray("PK\x05\x06" + QByteArray(18, '\0'))
                           << QStringLiteral("%1 does not contain any files.");
    // A ".." is refused even where the path would resolve back inside the prefix folder.
    QTest::newRow("dotdot inside") << QList<TestZip::Entry>{file("sdk-1.2.3#t/a", "a"), file("sdk-1.2.3#t/x/../b", "b")}
                                   << QByteArray() << outside;
    QTest::newRow("dotdot out") << QList<TestZip::Entry>{file("sdk-1.2.3#t/a", "a"), file("sdk-1.2.3#t/../evil", "e")}
                                << QByteArray() << outside;
    QTest::newRow("absolute") << QList<TestZip::Entry>{file("sdk-1.2.3#t/a", "a"), file("/sdk-1.2.3#t/b", "b")}
                              << QByteArray() << outside;
    QTest::newRow("second folder") << QList<TestZip::Entry>{file("sdk-1.2.3#t/a", "a"), file("other/b", "b")}
                                   << QByteArray() << outside;
    QTest::newRow("top-level file") << QList<TestZip::Entry>{file("sdk-1.2.3#t", "f"), file("sdk-1.2.3#t/a", "a")}
                                    << QByteArray() << outside;
    // Prefix matching is case-sensitive: "SDK-" does not match "sdk-".
    QTest::newRow("case") << QList<TestZip::Entry>{file("sdk-1.2.3#t/a", "a"), file("SDK-1.2.3#t/b", "b")}
                          << QByteArray() << outside;
    // The name check needs three version numbers and a non-empty tag after '#'; either failure
    // gives notSdk, not outside.
    QTest::newRow("two numbers") << QList<TestZip::Entry>{file("sdk-1.2#t/a", "a")} << QByteArray() << notSdk;
    QTest::newRow("empty tag") << QList<TestZip::Entry>{file("sdk-1.2.3#/a", "a")} << QByteArray() << notSdk;
    // The first entry decides the prefix; a first entry outside any sdk- folder fails as not an
    // SDK, even though a valid folder follows it.
    QTest::newRow("first not sdk") << QList<TestZip::Entry>{file("readme.txt", "r"), file("sdk-1.2.3#t/a", "a")}
                                   << QByteArray() << notSdk;
}

// Every refused archive shows one error box and writes nothing at all.
void TestInstallSdk::refused()
{
    QFETCH(QList<TestZip::Entry>, entries);
    QFETCH(QByteArray, raw);
    QFETCH(QString, message);

    // Entries take priority over raw; the data rows never set both.
    if (!entries.isEmpty())
        QVERIFY(TestZip::writeZip(archivePath(), entries));
    else if (!raw.isEmpty())
        TestFiles::writeAll(archivePath(), raw);
    Boxes boxes;
    QVERIFY(!SdkInstaller(window.get()).installSDK(archivePath()));
    // %2 is replaced literally first because only one arg() call follows. Messages without %2 are
    // left unchanged.
    message.replace(QStringLiteral("%2"), QStringLiteral("sdk-1.2.3#t/"));
    QCOMPARE(boxes.seen, {QStringLiteral("critical: ") + message.arg(archivePath())});
    QVERIFY(!boxes.wrongTitle);
    // Checking the repository folder itself, not just its contents, shows that a refusal creates
    // nothing, not even an empty repository.
    QVERIFY(!QFileInfo::exists(repository()));
}

void TestInstallSdk::reinstall_data()
{
    QTest::addColumn<int>("reply");
    QTest::addColumn<QStringList>("files");
    QTest::newRow("no") << int(QMessageBox::No)
                        << QStringList{QStringLiteral("sdk-1.0.0#a/extra=mine"), QStringLiteral("sdk-1.0.0#a/lib=changed")};
    // Files the archive does not hold stay.
    QTest::newRow("yes") << int(QMessageBox::Yes)
                         << QStringList{QStringLiteral("sdk-1.0.0#a/extra=mine"), QStringLiteral("sdk-1.0.0#a/lib=new")};
}

void TestInstallSdk::reinstall()
{
    QFETCH(int, reply);
    QFETCH(QStringList, files);

    const QString sdk = repository() + QStringLiteral("/sdk-1.0.0#a");
    QVERIFY(QDir().mkpath(sdk));
    TestFiles::writeAll(sdk + QStringLiteral("/lib"), "changed");
    TestFiles::writeAll(sdk + QStringLiteral("/extra"), "mine");
    QVERIFY(TestZip::writeZip(archivePath(), {file("sdk-1.0.0#a/lib", "new")}));
    // The int column is cast back to a button; a reply of No makes installSDK return false.
    Boxes boxes{QMessageBox::StandardButton(reply)};
    QCOMPARE(SdkInstaller(window.get()).installSDK(archivePath()), reply == QMessageBox::Yes);
    QStringList expected{QStringLiteral("question: The SDK 1.0.0#a is already installed. Do you want to install it again?")};
    if (reply == QMessageBox::Yes)
        expected << QStringLiteral("information: The SDK 1.0.0#a installed successfully.");
    QCOMPARE(boxes.seen, expected);
    // Both rows keep "extra", which the archive lacks. Only with Yes is lib overwritten.
    QCOMPARE(tree(repository()), files);
}

// An entry over 500 MiB stops the installation; what came before stays.
void TestInstallSdk::sizeLimit()
{
    // 500 × 1048576 = 524288000, so the 524288001-byte entry is one byte over the limit. Entries
    // are extracted in archive order: "small" is written first, and "after" is never reached.
    QVERIFY(TestZip::writeZip(archivePath(), {file("sdk-3.0.0#big/small", "s"),
                                              TestZip::zeros("sdk-3.0.0#big/huge", 524288001),
                                              file("sdk-3.0.0#big/after", "a")}));
    Boxes boxes;
    QVERIFY(!SdkInstaller(window.get()).installSDK(archivePath()));
    QCOMPARE(boxes.seen.size(), 1);
    // The box text is printed on failure, since the exact wording after the file name is not
    // compared.
    QVERIFY2(boxes.seen.first().startsWith(QStringLiteral("critical: Not extracting file \"")), qPrintable(boxes.seen.first()));
    QVERIFY(boxes.seen.first().contains(QStringLiteral("huge")));
    QCOMPARE(tree(repository()), {QStringLiteral("sdk-3.0.0#big/small=s")});
}

// The file dialog starts in the documents folder, or where the last archive
// was; only a chosen archive is remembered.
void TestInstallSdk::askForArchive()
{
    QVERIFY(TestZip::writeZip(archivePath(), {file("sdk-5.6.7#x/a", "a")}));
    // Records the title, filters and starting directory of each file dialog that
    // TestModal::chooseFile answers with its given path.
    TestModal::FileDialogSeen seen;
    {
        // With an empty choice the dialog is cancelled, so the installer does nothing; the test
        // only checks that the dialog was shown and answered.
        const auto dialog = TestModal::chooseFile(QString(), &seen);
        SdkInstaller(window.get()).installSDK();
        QVERIFY(dialog->answered());
    }
    QCOMPARE(seen.title, QStringLiteral("Install SDK"));
    QCOMPARE(seen.filters, QStringList({QStringLiteral("SDK Packages (*.zip)"), QStringLiteral("All Files (*)")}));
    // A cancelled dialog must leave the setting absent.
    QVERIFY(!QSettings().contains(QStringLiteral("MainWindow/LastInstalledSDK")));

    {
        Boxes boxes;
        const auto dialog = TestModal::chooseFile(archivePath());
        SdkInstaller(window.get()).installSDK();
        QVERIFY(dialog->answered());
        QCOMPARE(boxes.seen, {QStringLiteral("information: The SDK 5.6.7#x installed successfully.")});
    }
    QCOMPARE(QSettings().value(QStringLiteral("MainWindow/LastInstalledSDK")).toString(), archivePath());
    QCOMPARE(TestFiles::readAll(repository() + QStringLiteral("/sdk-5.6.7#x/a")), QByteArray("a"));

    {
        // A third cancelled dialog shows where the dialog starts once an archive has been
        // remembered.
        const auto dialog = TestModal::chooseFile(QString(), &seen);
        SdkInstaller(window.get()).installSDK();
        QVERIFY(dialog->answered());
    }
    // The start folder is the remembered archive's folder, not the archive path itself.
    QCOMPARE(seen.directory, work->path());
    // Cancelling again keeps the remembered archive instead of clearing it.
    QCOMPARE(QSettings().value(QStringLiteral("MainWindow/LastInstalledSDK")).toString(), archivePath());
}

// Entry names show in native separators, cut at the left to the width the
// dialog had when attached.
void TestInstallSdk::progressLabel()
{
    QProgressDialog dialog(window.get());
    dialog.setRange(0, 10);
    // The dialog is 250 wide when attached to the unzipper; the later resize to 800 must not widen
    // the cut-off.
    dialog.resize(250, dialog.height());

    // Probe only makes the protected progress() callable from the test.
    class Probe : public Unzipper
    {
    public:
        using Unzipper::progress;
    } unzipper;
    // Called before setDialog, this call must be a harmless no-op.
    unzipper.progress(1, QStringLiteral("ignored without a dialog"));
    unzipper.setDialog(&dialog);
    dialog.resize(800, dialog.height());

    unzipper.progress(3, QStringLiteral("sdk-1.0.0#a/x"));
    QCOMPARE(dialog.value(), 3);
    QCOMPARE(dialog.labelText(), QStringLiteral("sdk-1.0.0#a/x"));

    const QString longName = QStringLiteral("sdk-1.0.0#a/") + QString(200, QLatin1Char('d')) + QStringLiteral("/end.txt");
    unzipper.progress(4, longName);
    const QString label = dialog.labelText();
    QVERIFY(label.startsWith(QChar(0x2026)));
    QVERIFY(label.endsWith(QStringLiteral("/end.txt")));
    // 230 is 20 under the 250 the dialog had at setDialog. A label cut for the later 800 width
    // would be far wider and fail this check.
    QVERIFY(QFontMetrics(dialog.font()).horizontalAdvance(label) <= 230);
}

// QTEST_MAIN creates a QApplication, which the widget-based boxes and dialogs need.
QTEST_MAIN(TestInstallSdk)
#include "tst_installsdk.moc"
