#ifndef VZ_CERTINFO_H
#define VZ_CERTINFO_H

#include <QDialog>
#include <QList>
#include <QSslCertificate>
#include <QSslCipher>
#include <QWidget>

class QListWidget;
class QStackedWidget;
class QTextEdit;

namespace Ui {
class CertInfoWidget;
class CertificateDialog;
}

// Read-only views of what the TLS library reports: one certificate, a chain
// of them, and a dialog that adds the session cipher. They check nothing.

// One certificate: validity, serial number, key size, issuer, subject and
// alternative names; "NO CERTIFICATE" for a null one.
class CertInfoWidget : public QWidget
{
    Q_OBJECT

public:
    explicit CertInfoWidget(QWidget *parent = nullptr);
    ~CertInfoWidget() override;

    void setCertificate(const QSslCertificate &certificate, const QString &usedBy);

private:
    Ui::CertInfoWidget *ui;
};

// A chain: a list of "Common Name / Organizational Unit" entries beside the
// view of the chosen certificate.
class CertListWidget : public QWidget
{
    Q_OBJECT

public:
    explicit CertListWidget(QWidget *parent = nullptr);
    ~CertListWidget() override;

    void setCertificates(const QList<QSslCertificate> &certificates);

private slots:
    void onCurrentRowChanged(int row);

private:
    QListWidget *m_lw_certificates;
    QStackedWidget *m_stk_certificates;
    QList<CertInfoWidget *> m_widgets;
};

// A certificate, a chain and, once set, the cipher of a session, on tabs.
class CertificateDialog : public QDialog
{
    Q_OBJECT

public:
    explicit CertificateDialog(QWidget *parent = nullptr);
    ~CertificateDialog() override;

    // An empty title names the tab "Certificate", "Chain" respectively.
    void setCertificate(const QSslCertificate &certificate, const QString &usedBy, const QString &title);
    void setCertificates(const QList<QSslCertificate> &certificates, const QString &title);
    // Adds the cipher tab on the first call and reuses it afterwards.
    void setCipher(const QSslCipher &cipher, const QString &title);

private:
    Ui::CertificateDialog *ui;
};

// One certificate in a dialog of its own.
class CertInfoDialog : public QDialog
{
    Q_OBJECT

public:
    explicit CertInfoDialog(QWidget *parent = nullptr);
    CertInfoWidget *widget() const { return m_widget; }

private:
    CertInfoWidget *m_widget;
};

// A chain in a dialog of its own.
class CertListDialog : public QDialog
{
    Q_OBJECT

public:
    explicit CertListDialog(QWidget *parent = nullptr);
    CertListWidget *widget() const { return m_widget; }

private:
    CertListWidget *m_widget;
};

#endif
