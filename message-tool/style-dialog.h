#ifndef VZ_STYLE_DIALOG_H
#define VZ_STYLE_DIALOG_H

#include "style-settings.h"

#include <QDialog>

class QtColorPicker;

namespace Ui {
class StyleSettingsDialog;
}

// Edits the trace's display style while the user watches: every change is
// announced at once with the whole style. Revert, Escape and the close box
// go back to the style given by the last setSettings.
class StyleSettingsDialog : public QDialog
{
    Q_OBJECT
public:
    explicit StyleSettingsDialog(QWidget *parent = nullptr);
    ~StyleSettingsDialog() override;

    // Fills the dialog without announcing anything; s is the revert point.
    void setSettings(const StyleSettings &s);
    bool getSettings(StyleSettings *s) const;

    void reject() override;

signals:
    void apply(const StyleSettings &set);

private slots:
    void onTextFont();
    void onCodeFont();
    void onApply();
    void onRevert();

private:
    // The picker of a StyleColor.
    QtColorPicker *picker(int index) const;

    Ui::StyleSettingsDialog *m_ui;
    StyleSettings m_revert;
};

#endif
