#ifndef DEVICE_VIEW_FWS_CONFIG_DIALOG_H
#define DEVICE_VIEW_FWS_CONFIG_DIALOG_H

#include "fws_state.h"

#include <QDialog>
#include <memory>

class FWSServer;

namespace Ui {
class FWSConfigDialog;
}

// The firmware server's settings: on or off, remote logging and the default
// gateway. Ok applies them to the server, which restarts with them; it is
// enabled only while each address line is empty or holds an address.
class FWSConfigDialog : public QDialog
{
    Q_OBJECT

public:
    FWSConfigDialog(FWSServer *server, QWidget *parent = nullptr);
    ~FWSConfigDialog() override;

    // The server's settings with the form's changes; false while an address
    // line holds something that is no address.
    bool window2data(FWSConfig *config) const;

public slots:
    void changed();
    void accept() override;

private:
    std::unique_ptr<Ui::FWSConfigDialog> ui;
    FWSServer *server;
};

#endif
