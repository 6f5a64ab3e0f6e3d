#ifndef VZ_KEYGEN_LOG_DIALOG_H
#define VZ_KEYGEN_LOG_DIALOG_H

#include <QDialog>

class Ui_KeygenLogDialog;

// The window that shows the openssl runs of the key generator: the command
// line, openssl's output and the outcome, as rich-text paragraphs.
class KeygenLogDialog : public QDialog
{
    Q_OBJECT

public:
    explicit KeygenLogDialog(QWidget *parent = nullptr);
    ~KeygenLogDialog() override;

    // Appends `html` as a new paragraph.
    void print(const QString &html);
    // The Close button is enabled only while no run is active.
    void enableCloseButton(bool enable);

private:
    Ui_KeygenLogDialog *ui;
};

#endif
