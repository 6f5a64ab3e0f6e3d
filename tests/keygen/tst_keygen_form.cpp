// The generator's form alone: companion names, Browse, enabling per mode, the
// settings it restores and saves, and the problems it refuses to run with.
#include "keygen_fixture.h"

#include <QFileDialog>
#include <QGroupBox>
#include <QLabel>

using namespace KeygenTest;

// Tests the key-generator dialog's form without real key generation. Each test gets a fresh Keygen
// settings group, a fresh workspace that is the current folder, and a quick exit-0 script passed
// to Keygen::setProgramForTests.
class TestKeygenForm : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void form();
    void companionNames_data();
    void companionNames();
    void browse_data();
    void browse();
    void browseWithoutDocuments();
    void enabling_data();
    void enabling();
    void settingsRestored_data();
    void settingsRestored();
    void settingsSaved();
    void formErrors_data();
    void formErrors();
    void errorsInOneBox();
    void stillRunning();
    void closeDeletes();

private:
    // Held by pointer so init() can destroy one workspace before making the next.
    std::unique_ptr<Workspace> work;
    QString quickRun;
};

// The settings store is chosen once. Each test then clears the Keygen group in init().
void TestKeygenForm::initTestCase()
{
    useManagerSettings();
}

void TestKeygenForm::init()
{
    // Settings saved by an earlier test would otherwise seed this test's dialog. One example is
    // the mode and key size stored by settingsSaved.
    QSettings().remove(QStringLiteral("Keygen"));
    // The old workspace is destroyed first. Its destructor restores the folder that was current
    // before it. If the new workspace were made first, that restore would run afterwards and leave
    // the new folder no longer current.
    work.reset();
    work.reset(new Workspace);
    QVERIFY(work->isValid());
    // The script exits at once with status 0, so accepted runs finish quickly and create no files.
    quickRun = work->script(QStringLiteral("quick"), "exit 0\n");
    Keygen::setProgramForTests(quickRun);
}

// The defaults of a dialog made with no stored settings.
void TestKeygenForm::form()
{
    KeygenDialog d;
    QCOMPARE(d.objectName(), QStringLiteral("KeygenDialog"));
    QCOMPARE(d.windowTitle(), QStringLiteral("SSL Key Generator"));
    QCOMPARE(d.size(), QSize(585, 630));
    QComboBox *modes = combo(d, "m_cb_mode");
    QStringList items;
    for (int i = 0; i < modes->count(); ++i)
        items << modes->itemText(i);
    QCOMPARE(items, QStringList({ "Self Signed Certificate", "Certificate Signing Request",
                                  "Certificate Authority", "Sign a Signing Request" }));
    QComboBox *sizes = combo(d, "m_cb_key_size");
    QCOMPARE(sizes->count(), 6);
    QCOMPARE(sizes->itemText(0), QStringLiteral("768 bits"));
    QCOMPARE(sizes->itemText(5), QStringLiteral("4096 bits"));
    // Keys of 1024 bits are refused by TLS at the default security level.
    QCOMPARE(sizes->currentText(), QStringLiteral("2048 bits"));
    QCOMPARE(spin(d, "m_sb_expiry_years")->value(), 10);
    QCOMPARE(spin(d, "m_sb_expiry_years")->maximum(), 1000);
    QCOMPARE(spin(d, "m_sb_expiry_days")->maximum(), 99);
    QCOMPARE(widget<QLabel>(d, "m_lbl_warning1")->text(),
             QStringLiteral("THIS IS A TEST KEY GENERATOR. IT DOES NOT SUPPORT PASSWORDS."));
    QVERIFY(widget<QLabel>(d, "m_lbl_sCN")->font().bold());
    // The derived file names are read-only, and they stay empty until a private file is named.
    for (const char *name : { "m_le_key_public_file", "m_le_key_request_file", "m_le_ca_public_file",
                              "m_le_ca_serial_file" }) {
        QVERIFY2(edit(d, name)->isReadOnly(), name);
        QVERIFY2(edit(d, name)->text().isEmpty(), name);
    }
    for (const char *name : { "m_pb_generate", "m_pb_close", "m_pb_browse_key_private_file",
                              "m_pb_browse_ca_private_file" })
        QVERIFY2(widget<QPushButton>(d, name), name);
}

// The third column is a pattern with %1. companionNames() fills in "csr" for the signing file and
// "srl" for the serial file.
void TestKeygenForm::companionNames_data()
{
    QTest::addColumn<QString>("privateFile");
    QTest::addColumn<QString>("publicFile");
    QTest::addColumn<QString>("second");   // signing file, or serial file with "srl"

    QTest::newRow("key") << "/tmp/test.key" << "/tmp/test.crt" << "/tmp/test.%1";
    QTest::newRow("any suffix") << "/tmp/test.pem" << "/tmp/test.crt" << "/tmp/test.%1";
    // Only the last suffix is replaced: "/tmp/a.tar.gz" gives "/tmp/a.tar.crt".
    QTest::newRow("last suffix only") << "/tmp/a.tar.gz" << "/tmp/a.tar.crt" << "/tmp/a.tar.%1";
    // These rows have no usable suffix: none at all, a dot with nothing after it, or a dot only in
    // a folder name. Every derived field then stays empty.
    QTest::newRow("no suffix") << "/tmp/test" << "" << "";
    QTest::newRow("dot ends the name") << "/tmp/test." << "" << "";
    QTest::newRow("dot in a folder") << "/tmp/a.b/test" << "" << "";
    QTest::newRow("dot in a folder and name") << "/tmp/a.b/c.key" << "/tmp/a.b/c.crt" << "/tmp/a.b/c.%1";
    QTest::newRow("relative") << "keys/my.key" << "keys/my.crt" << "keys/my.%1";
    QTest::newRow("empty") << "" << "" << "";
}

void TestKeygenForm::companionNames()
{
    QFETCH(QString, privateFile);
    QFETCH(QString, publicFile);
    QFETCH(QString, second);
    KeygenDialog d;
    edit(d, "m_le_key_private_file")->setText(privateFile);
    // Both groups get the same private name and derive their .crt the same way, so one publicFile
    // value is checked twice.
    edit(d, "m_le_ca_private_file")->setText(privateFile);
    QCOMPARE(edit(d, "m_le_key_public_file")->text(), publicFile);
    // For example, "/tmp/test.%1".arg("csr") gives "/tmp/test.csr". An empty pattern stays empty.
    QCOMPARE(edit(d, "m_le_key_request_file")->text(), second.isEmpty() ? second : second.arg("csr"));
    QCOMPARE(edit(d, "m_le_ca_public_file")->text(), publicFile);
    QCOMPARE(edit(d, "m_le_ca_serial_file")->text(), second.isEmpty() ? second : second.arg("srl"));
}

// ".key" is added unless the chosen name already ends in it in any letter case. "ca.PEM" becomes
// "ca.PEM.key", "ca.KEY" is kept as is, and "ca" becomes "ca.key".
void TestKeygenForm::browse_data()
{
    QTest::addColumn<QByteArray>("button");
    QTest::addColumn<QString>("chosen");     // empty: cancelled
    QTest::addColumn<QString>("expected");   // relative to the workspace

    QTest::newRow("key group, other suffix") << QByteArray("m_pb_browse_key_private_file") << "ca.PEM" << "ca.PEM.key";
    QTest::newRow("key group, upper case key") << QByteArray("m_pb_browse_key_private_file") << "ca.KEY" << "ca.KEY";
    QTest::newRow("CA group, no suffix") << QByteArray("m_pb_browse_ca_private_file") << "ca" << "ca.key";
    QTest::newRow("CA group, key") << QByteArray("m_pb_browse_ca_private_file") << "ca.key" << "ca.key";
    QTest::newRow("cancelled") << QByteArray("m_pb_browse_key_private_file") << "" << "";
}

void TestKeygenForm::browse()
{
    QFETCH(QByteArray, button);
    QFETCH(QString, chosen);
    QFETCH(QString, expected);
    // The Documents folder must exist for the dialog to start there. browseWithoutDocuments
    // removes it, so each run here creates it again.
    QVERIFY(QDir().mkpath(QDir::homePath() + "/Documents"));
    KeygenDialog d;
    const bool keyGroup = button.contains("_key_");
    QLineEdit *field = edit(d, keyGroup ? "m_le_key_private_file" : "m_le_ca_private_file");
    // Cleared, so a cancelled dialog must leave the field empty rather than keep a restored name.
    field->clear();

    // Mode 3 enables both the key group and the CA group, so either Browse button can be clicked.
    combo(d, "m_cb_mode")->setCurrentIndex(3);
    TestModal::FileDialogSeen seen;
    // The answer is set up before the click that opens the file dialog. An empty choice is passed
    // as a null path, which stands for cancelling.
    const auto answer = TestModal::chooseFile(chosen.isEmpty() ? QString() : work->path(chosen), &seen, ModalWaitMs);
    widget<QPushButton>(d, button.constData())->click();
    QVERIFY(answer->answered());
    QCOMPARE(seen.title, QStringLiteral("Chose Private Key File"));
    QCOMPARE(seen.directory, QDir::homePath() + "/Documents");
    QCOMPARE(field->text(), expected.isEmpty() ? expected : work->path(expected));
    if (!expected.isEmpty()) {
        // The .crt companion replaces the last suffix of the stored name: "ca.PEM.key" gives
        // "ca.PEM.crt".
        const QString crt = work->path(expected.left(expected.lastIndexOf('.')) + ".crt");
        QCOMPARE(edit(d, keyGroup ? "m_le_key_public_file" : "m_le_ca_public_file")->text(), crt);
    }
}

// Without a Documents folder Browse starts in the home folder and proposes
// no file name.
void TestKeygenForm::browseWithoutDocuments()
{
    QVERIFY(QDir(QDir::homePath() + "/Documents").removeRecursively());
    KeygenDialog d;
    edit(d, "m_le_key_private_file")->clear();
    // name starts as "unset". If the dialog has no child named fileNameEdit, the value stays
    // "unset" and the check below fails.
    QString folder, name = QStringLiteral("unset");
    const auto answer = TestModal::answer<QFileDialog>(
        [&](QFileDialog *dialog) {
            folder = dialog->directory().absolutePath();
            if (auto *line = dialog->findChild<QLineEdit *>(QStringLiteral("fileNameEdit")))
                name = line->text();
            // Rejecting the dialog cancels it, so the private-file field must stay empty.
            dialog->reject();
        },
        nullptr, ModalWaitMs);
    widget<QPushButton>(d, "m_pb_browse_key_private_file")->click();
    QVERIFY(answer->answered());
    QCOMPARE(folder, QDir::homePath());
    QCOMPARE(name, QString());
    QCOMPARE(edit(d, "m_le_key_private_file")->text(), QString());
}

// For each mode: whether the key group and CA group are enabled, and, inside the key group,
// whether the signing-request and public-file fields are enabled.
void TestKeygenForm::enabling_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<bool>("keyGroup");
    QTest::addColumn<bool>("caGroup");
    QTest::addColumn<bool>("signingFile");
    QTest::addColumn<bool>("publicFile");

    QTest::newRow("self signed") << 0 << true << false << false << true;
    QTest::newRow("signing request") << 1 << true << false << true << false;
    QTest::newRow("authority") << 2 << false << true << false << false;
    QTest::newRow("sign a request") << 3 << true << true << true << true;
}

void TestKeygenForm::enabling()
{
    QFETCH(int, mode);
    QFETCH(bool, keyGroup);
    QFETCH(bool, caGroup);
    QFETCH(bool, signingFile);
    QFETCH(bool, publicFile);
    KeygenDialog d;
    // QComboBox emits its change signal only when the index actually changes. Switching to another
    // mode first makes the second call a real change, even when the wanted mode is already
    // current.
    combo(d, "m_cb_mode")->setCurrentIndex(mode == 0 ? 1 : 0);
    combo(d, "m_cb_mode")->setCurrentIndex(mode);
    QCOMPARE(widget<QGroupBox>(d, "m_grp_key_files")->isEnabled(), keyGroup);
    QCOMPARE(widget<QGroupBox>(d, "m_grp_ca_files")->isEnabled(), caGroup);
    // Fields inside a disabled group are not checked, because the group disables them anyway.
    if (keyGroup) {
        QCOMPARE(edit(d, "m_le_key_request_file")->isEnabled(), signingFile);
        QCOMPARE(widget<QLabel>(d, "m_lbl_key_request_file")->isEnabled(), signingFile);
        QCOMPARE(edit(d, "m_le_key_public_file")->isEnabled(), publicFile);
        QCOMPARE(widget<QLabel>(d, "m_lbl_key_public_file")->isEnabled(), publicFile);
        QVERIFY(edit(d, "m_le_key_private_file")->isEnabled());
    }
    QVERIFY(widget<QGroupBox>(d, "m_grp_subject")->isEnabled());
    QVERIFY(widget<QGroupBox>(d, "m_grp_general")->isEnabled());
}

// sizeText is what the size box must show. modeIndex is the expected mode index, and -1 means no
// mode is selected.
void TestKeygenForm::settingsRestored_data()
{
    QTest::addColumn<QVariant>("keySize");
    QTest::addColumn<QVariant>("mode");
    QTest::addColumn<QString>("sizeText");
    QTest::addColumn<int>("modeIndex");

    QTest::newRow("nothing stored") << QVariant() << QVariant() << "2048 bits" << 0;
    QTest::newRow("2048") << QVariant(2048) << QVariant(3) << "2048 bits" << 3;
    QTest::newRow("4096") << QVariant(4096) << QVariant(2) << "4096 bits" << 2;
    QTest::newRow("768") << QVariant(768) << QVariant(1) << "768 bits" << 1;
    // 1000 is not one of the listed sizes, so the form keeps its default of 2048 bits.
    QTest::newRow("1000 keeps the form's size") << QVariant(1000) << QVariant(0) << "2048 bits" << 0;
    QTest::newRow("not a number") << QVariant("big") << QVariant(0) << "2048 bits" << 0;
    // Mode 4 is past the four listed modes, and -1 is below them. Either leaves no mode selected,
    // while the stored size is still applied.
    QTest::newRow("mode above the list") << QVariant(3072) << QVariant(4) << "3072 bits" << -1;
    QTest::newRow("negative mode") << QVariant(1536) << QVariant(-1) << "1536 bits" << -1;
}

void TestKeygenForm::settingsRestored()
{
    QFETCH(QVariant, keySize);
    QFETCH(QVariant, mode);
    QFETCH(QString, sizeText);
    QFETCH(int, modeIndex);
    QSettings s;
    s.beginGroup("Keygen");
    if (keySize.isValid())
        s.setValue("KeySize", keySize);
    if (mode.isValid())
        s.setValue("Mode", mode);
    s.setValue("KeyPrivateFile", "/keys/dev.key");
    s.setValue("CAPrivateFile", "/keys/ca.pem");
    s.setValue("sCN", "Device 7");
    s.setValue("sO", "Morvane");
    s.setValue("sOU", "Lab");
    s.setValue("sL", "Town");
    s.setValue("sC", "DE");
    s.setValue("sST", "Land");
    s.setValue("ExpiryYears", 2);
    s.setValue("ExpiryDays", 45);
    // Written to the store before the dialog is built, so its constructor can read them back.
    s.sync();

    KeygenDialog d;
    QCOMPARE(combo(d, "m_cb_key_size")->currentText(), sizeText);
    QCOMPARE(combo(d, "m_cb_mode")->currentIndex(), modeIndex);
    QCOMPARE(edit(d, "m_le_key_private_file")->text(), QStringLiteral("/keys/dev.key"));
    // Companion names are derived from the restored private files: "dev.key" gives "dev.csr", and
    // "ca.pem" gives "ca.crt" and "ca.srl".
    QCOMPARE(edit(d, "m_le_key_request_file")->text(), QStringLiteral("/keys/dev.csr"));
    QCOMPARE(edit(d, "m_le_ca_public_file")->text(), QStringLiteral("/keys/ca.crt"));
    QCOMPARE(edit(d, "m_le_ca_serial_file")->text(), QStringLiteral("/keys/ca.srl"));
    QCOMPARE(edit(d, "m_le_sCN")->text(), QStringLiteral("Device 7"));
    QCOMPARE(edit(d, "m_le_sO")->text(), QStringLiteral("Morvane"));
    QCOMPARE(edit(d, "m_le_sOU")->text(), QStringLiteral("Lab"));
    QCOMPARE(edit(d, "m_le_sL")->text(), QStringLiteral("Town"));
    QCOMPARE(edit(d, "m_le_sC")->text(), QStringLiteral("DE"));
    QCOMPARE(edit(d, "m_le_sST")->text(), QStringLiteral("Land"));
    QCOMPARE(spin(d, "m_sb_expiry_years")->value(), 2);
    QCOMPARE(spin(d, "m_sb_expiry_days")->value(), 45);
    if (modeIndex < 0) {
        // No mode chosen: Generate asks for one.
        QVERIFY(d.doGenerateKey().contains(QStringLiteral("Please select a mode.")));
    }
}

// A run that is accepted saves the form. A later dialog then restores that saved state.
void TestKeygenForm::settingsSaved()
{
    KeygenDialog d;
    fillForm(d, 1, QStringLiteral("keys/dev.key"), QStringLiteral("ca/root.key"), QStringLiteral("A/B"));
    edit(d, "m_le_sO")->setText("Org");
    edit(d, "m_le_sST")->setText("St/ate");
    spin(d, "m_sb_expiry_years")->setValue(4);
    spin(d, "m_sb_expiry_days")->setValue(7);
    combo(d, "m_cb_key_size")->setCurrentText("3072 bits");
    // The private key is relative to the workspace, so its "keys" folder is created there first.
    QVERIFY(QDir().mkpath("keys"));
    // An empty error list means the form was accepted and a run started. waitForIdle waits for the
    // quick script to end.
    QCOMPARE(d.doGenerateKey(), QStringList());
    QVERIFY(waitForIdle(d));

    QSettings s;
    s.beginGroup("Keygen");
    QCOMPARE(s.value("KeyPrivateFile").toString(), QStringLiteral("keys/dev.key"));
    QCOMPARE(s.value("CAPrivateFile").toString(), QStringLiteral("ca/root.key"));
    QCOMPARE(s.value("sCN").toString(), QStringLiteral("A/B"));   // as typed, not escaped
    QCOMPARE(s.value("sO").toString(), QStringLiteral("Org"));
    // fillForm cleared the sOU field, so the saved value is empty.
    QCOMPARE(s.value("sOU").toString(), QString());
    QCOMPARE(s.value("sST").toString(), QStringLiteral("St/ate"));
    QCOMPARE(s.value("ExpiryYears").toInt(), 4);
    QCOMPARE(s.value("ExpiryDays").toInt(), 7);
    QCOMPARE(s.value("KeySize").toUInt(), 3072u);
    QCOMPARE(s.value("Mode").toInt(), 1);

    // A second dialog comes up as the first was left.
    KeygenDialog again;
    QCOMPARE(combo(again, "m_cb_key_size")->currentText(), QStringLiteral("3072 bits"));
    QCOMPARE(combo(again, "m_cb_mode")->currentIndex(), 1);
    // The signing-file name is derived again from the restored relative private file.
    QCOMPARE(edit(again, "m_le_key_request_file")->text(), QStringLiteral("keys/dev.csr"));
}

// The expected errors are listed in the order the dialog reports them. Form checks that report
// errors must leave no trace behind.
void TestKeygenForm::formErrors_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<QString>("keyFile");
    QTest::addColumn<QString>("caFile");
    QTest::addColumn<QString>("commonName");
    QTest::addColumn<int>("years");
    QTest::addColumn<int>("days");
    QTest::addColumn<QStringList>("errors");

    const QString noKey = "Please select a private key file name.";
    const QString noPublic = "Unable to determine public key file name.";
    const QString noRequest = "Unable to determine request key file name.";
    const QString noCA = "Please select a CA private key file name.";
    const QString noCAPublic = "Unable to determine CA public key file name.";
    const QString noSerial = "Unable to determine CA serial number counter file name.";
    const QString noSubject = "Subject information is empty. Please specify at least a Common Name.";
    const QString expiry = "Expiry time out of range.";

    QTest::newRow("mode 0 fine") << 0 << "k.key" << "" << "CN" << 1 << 0 << QStringList();
    QTest::newRow("mode 0 nothing") << 0 << "" << "" << "" << 0 << 0
                                    << QStringList({ noKey, noPublic, noSubject, expiry });
    // Zero years with one day is within the allowed range. Only the missing suffix is reported.
    QTest::newRow("mode 0 no suffix") << 0 << "k" << "" << "CN" << 0 << 1 << QStringList({ noPublic });
    QTest::newRow("mode 1 no suffix") << 1 << "k" << "" << "CN" << 0 << 1 << QStringList({ noPublic, noRequest });
    QTest::newRow("mode 1 days only") << 1 << "k.key" << "" << "CN" << 0 << 1 << QStringList();
    QTest::newRow("mode 2 no CA") << 2 << "" << "" << "CN" << 10 << 0
                                  << QStringList({ noCA, noCAPublic, noSerial });
    QTest::newRow("mode 2 ignores the key group") << 2 << "" << "ca.key" << "CN" << 10 << 0 << QStringList();
    // With everything empty, the key-file errors come before the CA errors, and the expiry error
    // comes last. Mode 3 asks for no subject.
    QTest::newRow("mode 3 key checks before CA checks") << 3 << "" << "" << "" << 0 << 0
        << QStringList({ noKey, noPublic, noRequest, noCA, noCAPublic, noSerial, expiry });
    QTest::newRow("mode 3 needs no subject") << 3 << "k.key" << "ca.key" << "" << 1 << 0 << QStringList();
    // A private key named "k.crt" has itself as its public companion, so that file is named twice.
    QTest::newRow("mode 0 key named like its certificate") << 0 << "k.crt" << "" << "CN" << 1 << 0
        << QStringList({ "The file %1 is named twice." });
    // Both groups derive the same "ca.crt", so that file is named twice.
    QTest::newRow("mode 3 key group named like the CA") << 3 << "ca.key" << "ca.key" << "" << 1 << 0
        << QStringList({ "The file %1 is named twice." });
}

void TestKeygenForm::formErrors()
{
    QFETCH(int, mode);
    QFETCH(QString, keyFile);
    QFETCH(QString, caFile);
    QFETCH(QString, commonName);
    QFETCH(int, years);
    QFETCH(int, days);
    QFETCH(QStringList, errors);
    // The %1 placeholder becomes the absolute workspace path of the duplicated file: "k.crt" in
    // mode 0, otherwise "ca.crt".
    if (errors.size() == 1 && errors[0].contains("%1"))
        errors[0] = errors[0].arg(work->path(mode == 0 ? "k.crt" : "ca.crt"));

    KeygenDialog d;
    fillForm(d, mode, keyFile, caFile, commonName);
    spin(d, "m_sb_expiry_years")->setValue(years);
    spin(d, "m_sb_expiry_days")->setValue(days);
    QCOMPARE(d.doGenerateKey(), errors);
    // Even a run that was accepted is waited for, so no child process outlives the test.
    QVERIFY(waitForIdle(d));
    if (!errors.isEmpty()) {
        // Nothing saved, nothing run, nothing touched.
        QVERIFY(QSettings().childGroups().indexOf("Keygen") < 0);
        QVERIFY(!logWindow(d));
        // Only the quick script is in the workspace, so no key files were created.
        QCOMPARE(work->entries(), QStringList({ "quick" }));
    }
}

// Pushing Generate shows every form error in one message box. The box has a header line, a blank
// line, and then the errors joined by line breaks.
void TestKeygenForm::errorsInOneBox()
{
    KeygenDialog d;
    fillForm(d, 0, QString(), QString(), QString());
    // "none" is not a size the dialog accepts, so choosing it adds the key-size error to the three
    // missing-field errors.
    combo(d, "m_cb_key_size")->addItem("none");
    combo(d, "m_cb_key_size")->setCurrentText("none");
    TestModal::BoxAnswer answer(QMessageBox::Ok, ModalWaitMs);
    widget<QPushButton>(d, "m_pb_generate")->click();
    QVERIFY(answer.answered());
    QCOMPARE(answer.title, QStringLiteral("SSL Key Generator"));
    QCOMPARE(answer.text, QStringLiteral("Could not generate a key.\n\n"
                                  "Please select a private key file name.\n"
                                  "Unable to determine public key file name.\n"
                                  "Subject information is empty. Please specify at least a Common Name.\n"
                                  "Key size out of range."));
    QVERIFY(!logWindow(d));
}

// While a run is active, Generate is refused, and the log window cannot be closed. Destroying the
// dialog kills the run.
void TestKeygenForm::stillRunning()
{
    const QString slow = work->script("slow", "exec sleep 30\n");
    Keygen::setProgramForTests(slow);
    auto d = std::make_unique<KeygenDialog>();
    fillForm(*d, 0, "k.key", QString());
    QCOMPARE(d->doGenerateKey(), QStringList());
    QVERIFY(d->findChild<QProcess *>());
    // Waits until the sleeping script is really running, so the refusals below happen during a
    // run.
    QTRY_VERIFY_WITH_TIMEOUT(d->findChild<QProcess *>()->state() == QProcess::Running, 10000);
    edit(*d, "m_le_sCN")->clear();
    // The still-running error comes first, and the other form errors follow it.
    QCOMPARE(d->doGenerateKey(), QStringList({ "Another key generation is still running.",
                                               "Subject information is empty. Please specify at least a Common Name." }));
    edit(*d, "m_le_sCN")->setText("CN");
    QCOMPARE(d->doGenerateKey(), QStringList({ "Another key generation is still running." }));
    QVERIFY(!logWindow(*d)->findChild<QPushButton *>("m_pb_close")->isEnabled());

    // Closing the dialog ends the run at once.
    const qint64 pid = d->findChild<QProcess *>()->processId();
    // Connected before the dialog is destroyed, so the finished signal sent during destruction is
    // seen.
    const auto end = watchEnd(d->findChild<QProcess *>());
    d.reset();
    // Killed, not awaited: the stand-in would sleep on for 30 s.
    QVERIFY(end->ended);
    // CrashExit means the process was killed, not left to exit on its own.
    QCOMPARE(end->status, QProcess::CrashExit);
    // Checks through the /proc folder that no process with that id remains.
    QVERIFY(!QFileInfo::exists(QStringLiteral("/proc/%1").arg(pid)));
}

// With WA_DeleteOnClose set, closing the dialog deletes it. The QPointer turns null once the
// object is gone.
void TestKeygenForm::closeDeletes()
{
    // Opened as the main window opens it: deleted when closed.
    QWidget owner;
    QPointer<KeygenDialog> d = new KeygenDialog(&owner);
    d->setAttribute(Qt::WA_DeleteOnClose);
    d->show();
    QVERIFY(!d->isModal());
    widget<QPushButton>(*d, "m_pb_close")->click();
    // Deletion happens after the close returns, so the check retries for up to five seconds.
    QTRY_VERIFY_WITH_TIMEOUT(d.isNull(), 5000);
}

// QTEST_MAIN creates a full application, which the widgets need.
QTEST_MAIN(TestKeygenForm)
#include "tst_keygen_form.moc"
