/*
 * Shows one colour picker per StyleColor and two font combos, and emits apply with the whole style
 * whenever any of them changes, so the caller can preview live. setSettings fills the widgets
 * without announcing and stores the revert point. onRevert and reject restore that point and
 * announce it again, so the preview returns to it too.
 */
#include "style-dialog.h"
#include "ui_style-dialog.h"

#include <QFontDialog>
#include <QSignalBlocker>

StyleSettingsDialog::StyleSettingsDialog(QWidget *parent)
    : QDialog(parent), m_ui(new Ui::StyleSettingsDialog)
{
    m_ui->setupUi(this);

    // Each picker change re-announces the whole style through onApply.
    for (int i = 0; i < StyleColor::Count; ++i) {
        QtColorPicker *p = picker(i);
        p->setStandardColors();
        connect(p, &QtColorPicker::colorChanged, this, &StyleSettingsDialog::onApply);
    }
    connect(m_ui->m_fc_text, &QFontComboBox::currentFontChanged, this, &StyleSettingsDialog::onApply);
    connect(m_ui->m_fc_code, &QFontComboBox::currentFontChanged, this, &StyleSettingsDialog::onApply);
    // The font buttons only set the combos, and the combos' currentFontChanged then reaches
    // onApply.
    connect(m_ui->m_btn_font_text, &QToolButton::clicked, this, &StyleSettingsDialog::onTextFont);
    connect(m_ui->m_btn_font_code, &QToolButton::clicked, this, &StyleSettingsDialog::onCodeFont);
    connect(m_ui->m_pb_revert, &QPushButton::clicked, this, &StyleSettingsDialog::onRevert);
}

StyleSettingsDialog::~StyleSettingsDialog()
{
    delete m_ui;
}

QtColorPicker *StyleSettingsDialog::picker(int index) const
{
    // Listed in StyleColor order, so index 12 (HexTx2) yields m_clr_connection2_hex_tx; index must
    // lie in 0..14.
    QtColorPicker *const pickers[StyleColor::Count] = {
        m_ui->m_clr_background,
        m_ui->m_clr_text,
        m_ui->m_clr_error,
        m_ui->m_clr_connection1_raw_rx,
        m_ui->m_clr_connection1_raw_tx,
        m_ui->m_clr_connection1_hex_rx,
        m_ui->m_clr_connection1_hex_tx,
        m_ui->m_clr_connection1_msg_rx,
        m_ui->m_clr_connection1_msg_tx,
        m_ui->m_clr_connection2_raw_rx,
        m_ui->m_clr_connection2_raw_tx,
        m_ui->m_clr_connection2_hex_rx,
        m_ui->m_clr_connection2_hex_tx,
        m_ui->m_clr_connection2_msg_rx,
        m_ui->m_clr_connection2_msg_tx,
    };
    return pickers[index];
}

void StyleSettingsDialog::setSettings(const StyleSettings &s)
{
    // The revert point is stored before the widgets are filled.
    m_revert = s;
    // Filling the widgets is not a change of the user's.
    const QSignalBlocker blocker(this);
    // The blocker silences the dialog, not its children: each setCurrentColor may still run
    // onApply, but its apply emission is dropped.
    for (int i = 0; i < StyleColor::Count; ++i)
        picker(i)->setCurrentColor(s.colors[i]);
    m_ui->m_fc_text->setCurrentFont(s.textFont);
    m_ui->m_fc_code->setCurrentFont(s.codeFont);
}

bool StyleSettingsDialog::getSettings(StyleSettings *s) const
{
    for (int i = 0; i < StyleColor::Count; ++i)
        s->colors[i] = picker(i)->currentColor();
    s->textFont = m_ui->m_fc_text->currentFont();
    s->codeFont = m_ui->m_fc_code->currentFont();
    // Always reports success; s must point at a style.
    return true;
}

void StyleSettingsDialog::onApply()
{
    // getSettings overwrites every member, so none of the default style's values reach apply.
    StyleSettings set;
    getSettings(&set);
    emit apply(set);
}

void StyleSettingsDialog::onRevert()
{
    // setSettings stores this style again as the revert point; apply is emitted here because
    // setSettings's own emissions are blocked.
    const StyleSettings revert = m_revert;
    setSettings(revert);
    emit apply(revert);
}

void StyleSettingsDialog::reject()
{
    // Escape and the close box come here, so the revert is announced before the dialog closes.
    onRevert();
    QDialog::reject();
}

void StyleSettingsDialog::onTextFont()
{
    bool ok = false;
    // The combo changes only when the font dialog was confirmed.
    const QFont font = QFontDialog::getFont(&ok, m_ui->m_fc_text->currentFont(), this, tr("Select text font"));
    if (ok)
        m_ui->m_fc_text->setCurrentFont(font);
}

void StyleSettingsDialog::onCodeFont()
{
    bool ok = false;
    const QFont font = QFontDialog::getFont(&ok, m_ui->m_fc_code->currentFont(), this, tr("Select code font"));
    if (ok)
        m_ui->m_fc_code->setCurrentFont(font);
}
