// Every resource path of the tree is defined by one resource file only: the
// libraries are linked side by side into one program, where a second file of
// the same path would silently hide the first.
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QXmlStreamReader>
#include <QtTest>

class TestResourceNames : public QObject
{
    Q_OBJECT

private slots:
    void eachPathOnce();
};

// Resource path -> the resource files that define it.
using Owners = QMap<QString, QStringList>;

// Parses one resource file and appends it to the owner list of each resource path it defines. It
// returns false with a reason when the file cannot be opened, names a file that does not exist, or
// is not well-formed XML. Each prefix applies to the file elements that follow it, until the next
// qresource element.
static bool readResourceFile(const QString &qrc, Owners &owners, QString &error)
{
    QFile file(qrc);
    if (!file.open(QIODevice::ReadOnly)) {
        error = file.errorString();
        return false;
    }
    QXmlStreamReader xml(&file);
    QString prefix;
    while (!xml.atEnd()) {
        if (xml.readNext() != QXmlStreamReader::StartElement)
            continue;
        if (xml.name() == QLatin1String("qresource")) {
            prefix = xml.attributes().value(QLatin1String("prefix")).toString();
        } else if (xml.name() == QLatin1String("file")) {
            const QString alias = xml.attributes().value(QLatin1String("alias")).toString();
            const QString name = xml.readElementText();
            // Listed names are relative to the folder of the resource file.
            if (!QFileInfo::exists(QFileInfo(qrc).dir().filePath(name))) {
                error = QStringLiteral("%1 names a missing file %2").arg(qrc, name);
                return false;
            }
            // For prefix "/" and name "a.png" this gives "//a.png", which the next line turns into
            // "/a.png".
            QString path = prefix + QLatin1Char('/') + (alias.isEmpty() ? name : alias);
            owners[path.replace(QLatin1String("//"), QLatin1String("/"))].append(qrc);
        }
    }
    // Set on success too, where it is empty; callers read it only after a false return.
    error = xml.errorString();
    return !xml.hasError();
}

void TestResourceNames::eachPathOnce()
{
    const QString top = QStringLiteral(VZ_SOURCE_DIR);
    Owners owners;
    int files = 0;
    // Searches the whole source tree for resource files.
    QDirIterator it(top, { QStringLiteral("*.qrc") }, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString qrc = it.next();
        const QString relative = QDir(top).relativeFilePath(qrc);
        // Skips the build folder and any top-level entry whose name starts with a dot.
        if (relative.startsWith(QLatin1String("build/")) || relative.startsWith(QLatin1Char('.')))
            continue;
        QString error;
        QVERIFY2(readResourceFile(qrc, owners, error), qPrintable(relative + QLatin1String(": ") + error));
        ++files;
    }
    // Without this, a wrong source folder would find nothing and pass.
    QVERIFY(files > 0);
    QStringList twice;
    for (auto i = owners.cbegin(); i != owners.cend(); ++i) {
        // Each entry appends its file once, so a path listed twice in the same file is reported
        // too.
        if (i.value().size() > 1)
            twice << i.key() + QLatin1String(" in ") + i.value().join(QLatin1String(", "));
    }
    QVERIFY2(twice.isEmpty(), qPrintable(twice.join(QLatin1Char('\n'))));
}

QTEST_GUILESS_MAIN(TestResourceNames)
#include "tst_resource_names.moc"
