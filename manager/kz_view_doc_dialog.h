#ifndef KZ_VIEW_DOC_DIALOG_H
#define KZ_VIEW_DOC_DIALOG_H

#include <QDialog>
#include <QString>

class Ui_KzViewDocDialog;

// Asks which installed SDK's documentation to open; OK only for an SDK
// that has it, with the reason shown otherwise.
class KzViewDocDialog : public QDialog
{
    Q_OBJECT

public:
    explicit KzViewDocDialog(QWidget *parent = nullptr);
    ~KzViewDocDialog() override;

    void setSDK(const QString &name);
    QString sdk() const;
    // Also shows why the answer is false.
    bool acceptable();

public slots:
    void accept() override;
    void updateButtons();

private:
    Ui_KzViewDocDialog *ui;
};

#endif
