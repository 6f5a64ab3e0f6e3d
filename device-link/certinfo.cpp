/*
 * Builds read-only Qt views of TLS data. CertInfoWidget fills its designer-made form from one
 * QSslCertificate and hides the groups and rows that have nothing to show. CertListWidget makes
 * one CertInfoWidget per certificate of a chain, stacks them beside a list, and switches the stack
 * when the list's current row changes. CertificateDialog passes its certificate and chain to the
 * widgets on its first two tabs and builds a third tab for the cipher on demand, while the two
 * small dialogs each wrap a single widget in a layout. Values from certificates and ciphers go
 * into HTML through Tools::escaped.
 */
#include "certinfo.h"
#include "ui_certificatedialog.h"
#include "ui_certinfowidget.h"

#include "escaped.h"

#include <QHBoxLayout>
#include <QListWidget>
#include <QSslKey>
#include <QStackedWidget>
#include <QTextEdit>
#include <QVBoxLayout>

namespace {

QString joined(const QStringList &parts)
{
    // Several entries of one kind become one text: "a" and "b" give "a, b", and no entries give an
    // empty text.
    return parts.join(QStringLiteral(", "));
}

// The entries of one kind in the order the certificate lists them (the
// library's multi-map hands them out newest first).
QStringList alternativeNames(const QSslCertificate &certificate, QSsl::AlternativeNameEntryType type)
{
    QStringList names = certificate.subjectAlternativeNames().values(type);
    std::reverse(names.begin(), names.end());
    return names;
}

// Fills six fields from a name; true when any of them is not empty.
bool showName(const QSslCertificate &certificate, bool issuer, QLineEdit *const fields[6])
{
    // Ordered as the six fields are passed in: common name, organisation, unit, locality, country,
    // state.
    static const QSslCertificate::SubjectInfo infos[6] = {
        QSslCertificate::CommonName, QSslCertificate::Organization, QSslCertificate::OrganizationalUnitName,
        QSslCertificate::LocalityName, QSslCertificate::CountryName, QSslCertificate::StateOrProvinceName
    };
    bool any = false;
    for (int i = 0; i < 6; ++i) {
        const QString text = joined(issuer ? certificate.issuerInfo(infos[i]) : certificate.subjectInfo(infos[i]));
        fields[i]->setText(text);
        any = any || !text.isEmpty();
    }
    return any;
}

} // namespace

// --- CertInfoWidget ---------------------------------------------------------------

CertInfoWidget::CertInfoWidget(QWidget *parent) : QWidget(parent), ui(new Ui::CertInfoWidget)
{
    ui->setupUi(this);
}

CertInfoWidget::~CertInfoWidget()
{
    delete ui;
}

void CertInfoWidget::setCertificate(const QSslCertificate &certificate, const QString &usedBy)
{
    ui->m_le_used_by->setText(usedBy);

    // The fields below are filled even for a null certificate, but the date, serial number and key
    // size rows are hidden and only the notice shows.
    const bool null = certificate.isNull();
    for (QWidget *w : { static_cast<QWidget *>(ui->m_lbl_effective_date), static_cast<QWidget *>(ui->m_le_effective_date),
                        static_cast<QWidget *>(ui->m_lbl_expiry_date), static_cast<QWidget *>(ui->m_le_expiry_date),
                        static_cast<QWidget *>(ui->m_lbl_serial_number), static_cast<QWidget *>(ui->m_le_serial_number),
                        static_cast<QWidget *>(ui->m_lbl_key_size), static_cast<QWidget *>(ui->m_le_key_size) })
        w->setVisible(!null);
    if (null) {
        ui->m_le_info->setText(tr("NO CERTIFICATE"));
        ui->m_le_info->show();
    } else {
        ui->m_le_info->hide();
        ui->m_le_info->clear();
    }

    ui->m_le_effective_date->setText(certificate.effectiveDate().toString(Qt::ISODate));
    ui->m_le_expiry_date->setText(certificate.expiryDate().toString(Qt::ISODate));
    QByteArray serial = certificate.serialNumber();
    // Only the part before a first NUL byte is shown: bytes "AB\0CD" give AB.
    int nul = serial.indexOf('\0');
    if (nul >= 0)
        serial.truncate(nul);
    ui->m_le_serial_number->setText(QString::fromLatin1(serial));
    // The key length as the key reports it, so a length of 2048 shows as "2048 bits".
    ui->m_le_key_size->setText(tr("%1 bits").arg(certificate.publicKey().length()));

    QLineEdit *const issuer[6] = { ui->m_le_iCN, ui->m_le_iO, ui->m_le_iOU, ui->m_le_iL, ui->m_le_iC, ui->m_le_iST };
    // Each group is hidden when all six of its fields are empty.
    ui->m_grp_issuer->setVisible(showName(certificate, true, issuer));
    QLineEdit *const subject[6] = { ui->m_le_sCN, ui->m_le_sO, ui->m_le_sOU, ui->m_le_sL, ui->m_le_sC, ui->m_le_sST };
    ui->m_grp_subject->setVisible(showName(certificate, false, subject));

    const QStringList emails = alternativeNames(certificate, QSsl::EmailEntry);
    const QStringList dns = alternativeNames(certificate, QSsl::DnsEntry);
    // Only email and DNS names are shown; the label and text area are hidden when both lists are
    // empty.
    const bool anyNames = !emails.isEmpty() || !dns.isEmpty();
    if (anyNames) {
        QString html = QStringLiteral("<html><body>\n");
        if (!emails.isEmpty())
            html += QStringLiteral("<p>Alternate email names</p>\n<p>") + Tools::escaped(joined(emails))
                    + QStringLiteral("</p>\n");
        if (!dns.isEmpty())
            html += QStringLiteral("<P>Alternate DNS names</P>\n<P>") + Tools::escaped(joined(dns))
                    + QStringLiteral("</P>\n");
        html += QStringLiteral("</body></html>\n");
        ui->m_txt_alternate_names->setHtml(html);
    } else {
        // Cleared so that no names of an earlier certificate stay behind in the hidden area.
        ui->m_txt_alternate_names->clear();
    }
    ui->m_lbl_alternate_names->setVisible(anyNames);
    ui->m_txt_alternate_names->setVisible(anyNames);

    // Long values (serial numbers, dates) show from their start.
    for (QLineEdit *edit : findChildren<QLineEdit *>())
        edit->setCursorPosition(0);
}

// --- CertListWidget ---------------------------------------------------------------

CertListWidget::CertListWidget(QWidget *parent)
    : QWidget(parent), m_lw_certificates(new QListWidget(this)), m_stk_certificates(new QStackedWidget(this))
{
    if (objectName().isEmpty())
        setObjectName(QStringLiteral("CertListWidget"));
    resize(578, 593);
    m_lw_certificates->setObjectName(QStringLiteral("m_lw_certificates"));
    m_stk_certificates->setObjectName(QStringLiteral("m_stk_certificates"));
    QHBoxLayout *layout = new QHBoxLayout(this);
    // Stretch factors 30 and 70 share spare width about three to seven between list and view.
    layout->addWidget(m_lw_certificates, 30);
    layout->addWidget(m_stk_certificates, 70);
    connect(m_lw_certificates, &QListWidget::currentRowChanged, this, &CertListWidget::onCurrentRowChanged);
}

CertListWidget::~CertListWidget() = default;

void CertListWidget::setCertificates(const QList<QSslCertificate> &certificates)
{
    // Deleting the old views also takes them out of the stack, as a QStackedWidget drops a
    // destroyed child; clearing the list may report row -1, which onCurrentRowChanged ignores.
    qDeleteAll(m_widgets);
    m_widgets.clear();
    m_lw_certificates->clear();

    for (const QSslCertificate &certificate : certificates) {
        // Created without a parent; addWidget then gives it the stack as parent.
        CertInfoWidget *view = new CertInfoWidget;
        view->setCertificate(certificate, tr("CA chain"));
        m_stk_certificates->addWidget(view);
        m_widgets << view;
        // List row i and m_widgets[i] are appended together, which onCurrentRowChanged relies on;
        // the entry reads "common name / unit", several values of a kind joined with ", ".
        m_lw_certificates->addItem(joined(certificate.subjectInfo(QSslCertificate::CommonName)) + QStringLiteral(" / ")
                                   + joined(certificate.subjectInfo(QSslCertificate::OrganizationalUnitName)));
    }
    // No row is selected, yet the first certificate already shows in the stack.
    m_lw_certificates->setCurrentRow(-1);
    if (!m_widgets.isEmpty())
        m_stk_certificates->setCurrentIndex(0);
}

void CertListWidget::onCurrentRowChanged(int row)
{
    // Rows outside the views, such as -1 for no selection, leave the shown view unchanged.
    if (row >= 0 && row < m_widgets.size())
        m_stk_certificates->setCurrentWidget(m_widgets.at(row));
}

// --- CertificateDialog ----------------------------------------------------------------

CertificateDialog::CertificateDialog(QWidget *parent) : QDialog(parent), ui(new Ui::CertificateDialog)
{
    ui->setupUi(this);
}

CertificateDialog::~CertificateDialog()
{
    delete ui;
}

void CertificateDialog::setCertificate(const QSslCertificate &certificate, const QString &usedBy,
                                       const QString &title)
{
    // Tab 0 holds the certificate and tab 1 the chain.
    ui->m_tab_peer_certificate->setCertificate(certificate, usedBy);
    ui->m_tw_tabs->setTabText(0, title.isEmpty() ? tr("Certificate") : title);
}

void CertificateDialog::setCertificates(const QList<QSslCertificate> &certificates, const QString &title)
{
    ui->m_tab_ca_chain->setCertificates(certificates);
    ui->m_tw_tabs->setTabText(1, title.isEmpty() ? tr("Chain") : title);
}

void CertificateDialog::setCipher(const QSslCipher &cipher, const QString &title)
{
    QTextEdit *view;
    // A third tab is taken to be the cipher view built by an earlier call, so its text is replaced
    // rather than a tab added.
    if (ui->m_tw_tabs->count() > 2) {
        view = qobject_cast<QTextEdit *>(ui->m_tw_tabs->widget(2));
        ui->m_tw_tabs->setTabText(2, title);
    } else {
        view = new QTextEdit;
        view->setReadOnly(true);
        ui->m_tw_tabs->addTab(view, title);
    }
    // Labels are translated text; each value is escaped before it goes into the table, and the
    // used bits show as a plain number such as 256.
    const QPair<QString, QString> rows[] = {
        { tr("Name"), cipher.name() },
        { tr("Protocol"), cipher.protocolString() },
        { tr("Bits"), QString::number(cipher.usedBits()) },
        { tr("Authentication method"), cipher.authenticationMethod() },
        { tr("Encryption method"), cipher.encryptionMethod() },
        { tr("Key Exchange method"), cipher.keyExchangeMethod() },
    };
    QString html = QStringLiteral("<html><body>\n<table>\n");
    for (const auto &row : rows)
        html += QStringLiteral("<tr><td>") + row.first + QStringLiteral(":</td><td>") + Tools::escaped(row.second)
                + QStringLiteral("</td></tr>\n");
    html += QStringLiteral("</table>\n</body></html>\n");
    view->setHtml(html);
}

// --- the two wrappers -----------------------------------------------------------------

CertInfoDialog::CertInfoDialog(QWidget *parent) : QDialog(parent), m_widget(new CertInfoWidget(this))
{
    QVBoxLayout *layout = new QVBoxLayout(this);
    // The widget fills the dialog; callers reach it through widget() to set what it shows.
    layout->addWidget(m_widget);
}

CertListDialog::CertListDialog(QWidget *parent) : QDialog(parent), m_widget(new CertListWidget(this))
{
    QVBoxLayout *layout = new QVBoxLayout(this);
    layout->addWidget(m_widget);
}
