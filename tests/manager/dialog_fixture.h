#ifndef TEST_MANAGER_DIALOG_FIXTURE_H
#define TEST_MANAGER_DIALOG_FIXTURE_H

// What the dialog tests share: kzmgr's settings store under the test's own
// HOME, a private SDK repository, and clicks as a user makes them.

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QCoreApplication>
#include <QDialogButtonBox>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QMessageBox>
#include <QPushButton>
#include <QStyle>
#include <QTemporaryDir>
#include <QUrl>
#include <QtTest>

namespace DialogTest {

// The settings store of kzmgr, and no development tree.
inline void initApplication()
{
    QCoreApplication::setOrganizationName(QStringLiteral("Morvane"));
    QCoreApplication::setApplicationName(QStringLiteral("VantrelManager"));
    qunsetenv("VANTRELDIR");
}

inline bool writeFile(const QString &path, const QByteArray &content)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(content) == content.size();
}

// The SDK repository of the whole test program: the SDK lookup keeps the
// folder it found, so VANTRELSDK is set once and the folder stays.
class SdkRepository
{
public:
    SdkRepository()
    {
        m_root = m_dir.path() + QStringLiteral("/VantrelSDK");
        QDir().mkpath(m_root);
        qputenv("VANTRELSDK", QFile::encodeName(m_root));
    }

    QString root() const { return m_root; }
    QString sdkDir(const QString &version) const { return m_root + QStringLiteral("/sdk-") + version; }
    QString docPage(const QString &version) const { return sdkDir(version) + QStringLiteral("/doc/index.html"); }

    // An installed SDK, with or without its documentation.
    bool add(const QString &version, bool withDoc)
    {
        const QString dir = sdkDir(version);
        if (!QDir().mkpath(dir + QStringLiteral("/include")))
            return false;
        return !withDoc || (QDir().mkpath(dir + QStringLiteral("/doc"))
                            && writeFile(docPage(version), "<html></html>\n"));
    }

    // While it lives, the repository is gone: no SDK is installed.
    class Hidden
    {
    public:
        explicit Hidden(const SdkRepository &repository)
            : m_from(repository.root()), m_to(repository.root() + QStringLiteral(".away"))
        {
            m_ok = QDir().rename(m_from, m_to);
        }
        ~Hidden() { QDir().rename(m_to, m_from); }
        bool ok() const { return m_ok; }

    private:
        QString m_from, m_to;
        bool m_ok = false;
    };

private:
    QTemporaryDir m_dir;
    QString m_root;
};

inline QAbstractButton *standardButton(QObject *dialog, QDialogButtonBox::StandardButton which,
                                       const char *box = "m_btns")
{
    auto *buttons = dialog->findChild<QDialogButtonBox *>(QLatin1String(box));
    return buttons ? buttons->button(which) : nullptr;
}

// Takes the desktop's part for local files while it lives: records each
// URL it is asked to open, and the notices on screen at that moment.
class UrlCatcher : public QObject
{
    Q_OBJECT

public:
    UrlCatcher() { QDesktopServices::setUrlHandler(QStringLiteral("file"), this, "open"); }
    ~UrlCatcher() override { QDesktopServices::unsetUrlHandler(QStringLiteral("file")); }

    QList<QUrl> urls;
    QStringList notices;

public slots:
    void open(const QUrl &url)
    {
        urls << url;
        const QWidgetList windows = QApplication::topLevelWidgets();
        for (QWidget *window : windows) {
            auto *box = qobject_cast<QMessageBox *>(window);
            if (box && box->isVisible())
                notices << box->text();
        }
    }
};

// A click on the box's indicator, where a user clicks.
inline void click(QCheckBox *box)
{
    const int indicator = box->style()->pixelMetric(QStyle::PM_IndicatorWidth, nullptr, box);
    QTest::mouseClick(box, Qt::LeftButton, Qt::NoModifier, QPoint(indicator / 2 + 1, box->height() / 2));
}

} // namespace DialogTest

#endif
