#ifndef DEVICE_VIEW_FWS_CLIENT_PROPERTIES_DIALOG_H
#define DEVICE_VIEW_FWS_CLIENT_PROPERTIES_DIALOG_H

#include "fws_state.h"

#include <QDialog>
#include <memory>

namespace Ui {
class FWSClientPropertiesDialog;
}

// "Client Properties": the address the address service hands a device, and
// its sub-architecture. Ok is enabled only while the address parses.
class FWSClientPropertiesDialog : public QDialog
{
    Q_OBJECT

public:
    // How long a device without an address waits for the hint.
    enum { NotificationDelay = 500 };

    explicit FWSClientPropertiesDialog(QWidget *parent = nullptr);
    ~FWSClientPropertiesDialog() override;

    void setClientInfo(const FWSClientInfo &info);
    void setClientProperties(const FWSClientProperties &properties);
    // The working copy; what the caller stores after Accepted.
    FWSClientProperties clientProperties() const { return props; }

    bool window2data();

    static QString notificationText();

public slots:
    void changed();
    void popupIPNotification();
    void accept() override;

private:
    std::unique_ptr<Ui::FWSClientPropertiesDialog> ui;
    FWSClientProperties props;
};

#endif
