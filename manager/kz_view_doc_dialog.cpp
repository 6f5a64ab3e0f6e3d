/*
 * Lets the user pick or type an SDK name and checks it as they type. Each edit of the combo box
 * calls updateButtons, which enables OK from acceptable(). acceptable builds a spec holding only
 * that SDK, asks SDKInfo::docPath for its documentation and shows the returned error text in the
 * label. accept runs the same check, so Enter cannot close the dialog for an SDK without
 * documentation.
 */
#include "kz_view_doc_dialog.h"
#include "ui_kz_view_doc_dialog.h"

#include "manager_resources.h"
#include "project_spec.h"
#include "sdkinfo.h"

#include <QPushButton>

KzViewDocDialog::KzViewDocDialog(QWidget *parent)
    : QDialog(parent)
    , ui(new Ui_KzViewDocDialog)
{
    initManagerResources();
    ui->setupUi(this);
    connect(ui->m_cb_sdk, &QComboBox::editTextChanged, this, &KzViewDocDialog::updateButtons);
    ui->m_cb_sdk->addItems(SDKInfo::sdkList());
}

KzViewDocDialog::~KzViewDocDialog()
{
    delete ui;
}

void KzViewDocDialog::setSDK(const QString &name)
{
    ui->m_cb_sdk->setEditText(name);
}

QString KzViewDocDialog::sdk() const
{
    return ui->m_cb_sdk->currentText();
}

bool KzViewDocDialog::acceptable()
{
    const QString name = sdk();
    // An empty name clears any old error and fails without asking SDKInfo.
    if (name.isEmpty()) {
        ui->m_lbl_error->clear();
        return false;
    }
    ProjectSpec spec;
    spec.setSdk(name);
    QString error;
    const QString path = SDKInfo::docPath(spec, &error);
    ui->m_lbl_error->setText(error);
    return !path.isEmpty();
}

void KzViewDocDialog::accept()
{
    if (acceptable())
        QDialog::accept();
}

void KzViewDocDialog::updateButtons()
{
    ui->m_btns->button(QDialogButtonBox::Ok)->setEnabled(acceptable());
}
