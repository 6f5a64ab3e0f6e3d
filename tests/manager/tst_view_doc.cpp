// The SDK documentation: the dialog that picks an SDK, and Tools::viewDoc,
// which opens the documentation or says why it cannot.
#include "dialog_fixture.h"
#include "modal_answer.h"

#include "kz_view_doc_dialog.h"
#include "project_spec.h"
#include "viewdoc.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QMessageBox>
#include <QtTest>

using namespace DialogTest;

namespace {

// Finds the SDK combo box by its object name, so the tests reach it through the widget tree alone;
// it is editable, and its line edit is where the tests type.
QComboBox *sdkBox(QWidget *dialog)
{
    return dialog->findChild<QComboBox *>(QStringLiteral("m_cb_sdk"));
}

// The label holds the reason the current entry cannot be used, or is empty when there is none.
QString errorText(QWidget *dialog)
{
    return dialog->findChild<QLabel *>(QStringLiteral("m_lbl_error"))->text();
}

// Whether OK is enabled is how the dialog shows that the current entry can be accepted.
bool okEnabled(QWidget *dialog)
{
    return standardButton(dialog, QDialogButtonBox::Ok)->isEnabled();
}

// Holds what answerCritical recorded from the box, so the test can check it after viewDoc has
// returned.
struct Box
{
    QString text;
    QString title;
    // Compared with the widget passed to viewDoc, or null when none was passed.
    QWidget *parent = nullptr;
    bool critical = false;
    bool closeOnly = false;
};

// Answers the critical box that viewDoc shows, recording it.
std::unique_ptr<TestModal::Pending> answerCritical(Box *seen)
{
    // The second lambda chooses which boxes get answered, namely those with the Critical icon. The
    // first one copies the box's text, title, parent, icon and buttons into seen, then clicks
    // Close so that viewDoc's modal call returns and the test goes on.
    return TestModal::answer<QMessageBox>(
        [seen](QMessageBox *box) {
            seen->text = box->text();
            seen->title = box->windowTitle();
            seen->parent = box->parentWidget();
            seen->critical = box->icon() == QMessageBox::Critical;
            seen->closeOnly = box->standardButtons() == QMessageBox::Close;
            QTest::mouseClick(box->button(QMessageBox::Close), Qt::LeftButton);
        },
        [](QMessageBox *box) { return box->icon() == QMessageBox::Critical; });
}

} // namespace

// Drives KzViewDocDialog through its SDK box and calls Tools::viewDoc with SDK names and paths. It
// checks the reason text, the OK button and the critical box that answers each failure.
class TestViewDoc : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void dialogReason_data();
    void dialogReason();
    void dialogPreset();
    void dialogWithoutSdks();
    void viewDocOpens();
    void viewDocFailure_data();
    void viewDocFailure();

private:
    QString expand(QString text) const;

    // Holds "1.0.0#doc" with documentation and "1.0.0#nodoc" without, plus a plain file at the
    // place where the folder of "1.0.0#file" would be.
    SdkRepository m_sdks;
    // Its "/missing" path is used as a path that names nothing, and its folder is also the base of
    // the project file in viewDocOpens.
    QTemporaryDir m_tmp;
};

void TestViewDoc::initTestCase()
{
    initApplication();
    // The second argument decides whether the added SDK carries documentation, which is what the
    // rows below expect: "#doc" opens and "#nodoc" is refused.
    QVERIFY(m_sdks.add(QStringLiteral("1.0.0#doc"), true));
    QVERIFY(m_sdks.add(QStringLiteral("1.0.0#nodoc"), false));
    // A file where an SDK folder would be.
    QVERIFY(writeFile(m_sdks.sdkDir(QStringLiteral("1.0.0#file")), "x"));
}

// "@doc", "@nodoc", "@file" and "@missing" stand for absolute paths.
QString TestViewDoc::expand(QString text) const
{
    // Each placeholder becomes an absolute path, so one row serves both as typed text and as the
    // expected message. For example, "@doc/doc/index.html" becomes the folder of the doc SDK
    // followed by "/doc/index.html".
    text.replace(QLatin1String("@nodoc"), m_sdks.sdkDir(QStringLiteral("1.0.0#nodoc")));
    text.replace(QLatin1String("@doc"), m_sdks.sdkDir(QStringLiteral("1.0.0#doc")));
    text.replace(QLatin1String("@file"), m_sdks.sdkDir(QStringLiteral("1.0.0#file")));
    text.replace(QLatin1String("@missing"), m_tmp.path() + QStringLiteral("/missing"));
    return text;
}

// Each row gives the text typed into the SDK box, the reason the dialog must then show (empty for
// none) and whether OK must end up enabled.
void TestViewDoc::dialogReason_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("reason");
    QTest::addColumn<bool>("ok");

    QTest::newRow("with documentation") << "1.0.0#doc" << "" << true;
    QTest::newRow("without documentation") << "1.0.0#nodoc" << "This SDK does not contain any documentation." << false;
    // As a name, both a file in the repository and an SDK that is not installed give the same
    // reason; only paths tell a file apart from nothing.
    QTest::newRow("a file in the repository") << "1.0.0#file" << "Cannot find SDK directory." << false;
    QTest::newRow("not installed") << "9.9.9#x" << "Cannot find SDK directory." << false;
    QTest::newRow("folder path") << "@doc" << "" << true;
    QTest::newRow("path of a file") << "@file" << "This is not a directory." << false;
    QTest::newRow("path of nothing") << "@missing" << "Cannot find SDK." << false;
    // Empty text shows no reason, yet OK still ends up disabled.
    QTest::newRow("empty") << "" << "" << false;
}

void TestViewDoc::dialogReason()
{
    QFETCH(QString, typed);
    QFETCH(QString, reason);
    QFETCH(bool, ok);

    KzViewDocDialog dialog;
    dialog.show();
    // Newest first, and the first one is judged at once.
    QCOMPARE(sdkBox(&dialog)->itemText(0), QStringLiteral("1.0.0#nodoc"));
    QCOMPARE(sdkBox(&dialog)->itemText(1), QStringLiteral("1.0.0#doc"));
    QCOMPARE(errorText(&dialog), QStringLiteral("This SDK does not contain any documentation."));
    QVERIFY(!okEnabled(&dialog));

    // Selecting everything and pressing Backspace empties the editable box the way a user would,
    // so the typed text is judged afresh.
    QLineEdit *edit = sdkBox(&dialog)->lineEdit();
    edit->selectAll();
    QTest::keyClick(edit, Qt::Key_Backspace);
    QTest::keyClicks(edit, expand(typed));
    QCOMPARE(errorText(&dialog), reason);
    QCOMPARE(okEnabled(&dialog), ok);
    // sdk() returns the text exactly as typed, whether name or path and whether or not it passed.
    QCOMPARE(dialog.sdk(), expand(typed));

    // accept() closes the dialog with Accepted only when the entry passed; otherwise the dialog
    // stays visible and is not Accepted.
    dialog.accept();
    QCOMPARE(dialog.result() == QDialog::Accepted, ok);
    QCOMPARE(dialog.isVisible(), !ok);
}

void TestViewDoc::dialogPreset()
{
    KzViewDocDialog dialog;
    // setSDK judges the entry at once, even on a dialog that was never shown.
    dialog.setSDK(QStringLiteral("1.0.0#doc"));
    QCOMPARE(dialog.sdk(), QStringLiteral("1.0.0#doc"));
    QVERIFY(okEnabled(&dialog));
    QCOMPARE(errorText(&dialog), QString());

    // Chosen from the list.
    sdkBox(&dialog)->setCurrentIndex(0);
    // Choosing index 0 replaces the text with that item and judges it again; "1.0.0#nodoc" turns
    // OK off.
    QCOMPARE(dialog.sdk(), QStringLiteral("1.0.0#nodoc"));
    QVERIFY(!okEnabled(&dialog));
}

void TestViewDoc::dialogWithoutSdks()
{
    // hidden is kept for the whole test so that the dialog lists no SDKs; ok() confirms the hiding
    // took effect.
    const SdkRepository::Hidden hidden(m_sdks);
    QVERIFY(hidden.ok());
    KzViewDocDialog dialog;
    dialog.show();
    QCOMPARE(sdkBox(&dialog)->count(), 0);
    // Nothing has been judged yet; OK does nothing with an empty name.
    QVERIFY(okEnabled(&dialog));
    // With an empty name, clicking OK leaves the dialog open even though OK is enabled.
    QTest::mouseClick(standardButton(&dialog, QDialogButtonBox::Ok), Qt::LeftButton);
    QVERIFY(dialog.isVisible());

    // A single typed character is already judged as a name, and it fails.
    QTest::keyClicks(sdkBox(&dialog)->lineEdit(), QStringLiteral("1"));
    QCOMPARE(errorText(&dialog), QStringLiteral("Cannot find SDK directory."));
    QVERIFY(!okEnabled(&dialog));
}

void TestViewDoc::viewDocOpens()
{
    QMainWindow window;
    // The critical box is expected to take this title whenever the window is its parent.
    window.setWindowTitle(QStringLiteral("VantrelManager"));
    // desktop records the URLs and notices that viewDoc produces instead of opening anything.
    UrlCatcher desktop;
    Box seen;
    const auto box = answerCritical(&seen);

    Tools::viewDoc(&window, QStringLiteral("1.0.0#doc"));
    ProjectSpec spec;
    // The project file is never created; the call only uses the SDK that the spec names.
    spec.projectFile = m_tmp.path() + QStringLiteral("/p/p.kzp");
    spec.setSdk(QStringLiteral("1.0.0#doc"));
    Tools::viewDoc(&window, spec);

    const QUrl page = QUrl::fromLocalFile(m_sdks.docPage(QStringLiteral("1.0.0#doc")));
    // Both calls, by SDK name and by project, open the same page as a local-file URL, and each
    // shows its own notice.
    QCOMPARE(desktop.urls, QList<QUrl>({ page, page }));
    QCOMPARE(desktop.notices, QStringList({ "Opening documentation...", "Opening documentation..." }));
    // No critical box came up during either call.
    QVERIFY(!box->answered());
}

void TestViewDoc::viewDocFailure_data()
{
    QTest::addColumn<QString>("sdk");
    QTest::addColumn<bool>("withParent");
    QTest::addColumn<QString>("text");

    QTest::newRow("no documentation") << "1.0.0#nodoc" << true << "This SDK does not contain any documentation.";
    // An empty SDK name is refused with the same reason as a name that is not installed.
    QTest::newRow("no SDK name, no development tree") << "" << true << "Cannot find SDK directory.";
    QTest::newRow("not installed, no parent") << "9.9.9#x" << false << "Cannot find SDK directory.";
    QTest::newRow("path of a file") << "@file" << true << "This is not a directory.";
    QTest::newRow("path of nothing") << "@missing" << false << "Cannot find SDK.";
    // No desktop handler here: the request is refused.
    QTest::newRow("refused") << "1.0.0#doc" << true << "Your operating system refused to open @doc/doc/index.html.";
}

void TestViewDoc::viewDocFailure()
{
    QFETCH(QString, sdk);
    QFETCH(bool, withParent);
    QFETCH(QString, text);

    QMainWindow window;
    window.setWindowTitle(QStringLiteral("VantrelManager"));
    // withParent decides whether viewDoc gets the window or null, and the box's parent and title
    // follow from that.
    QWidget *parent = withParent ? &window : nullptr;
    Box seen;
    const auto box = answerCritical(&seen);
    Tools::viewDoc(parent, expand(sdk));

    QVERIFY(box->answered());
    QCOMPARE(seen.text, expand(text));
    // With a parent, the box takes the parent window's title; without one, it is titled "Error".
    QCOMPARE(seen.title, withParent ? QStringLiteral("VantrelManager") : QStringLiteral("Error"));
    QCOMPARE(seen.parent, parent);
    QVERIFY(seen.critical);
    QVERIFY(seen.closeOnly);
}

QTEST_MAIN(TestViewDoc)
#include "tst_view_doc.moc"
