#ifndef DEVICE_VIEW_FWS_POOL_CONFIG_DIALOG_H
#define DEVICE_VIEW_FWS_POOL_CONFIG_DIALOG_H

#include "mac.h"

#include <QDialog>
#include <QList>
#include <memory>

class FWSPoolItem;

namespace Ui {
class FWSPoolConfigDialog;
}

// The MAC addresses that make up a project's address pool, as one
// comma-separated line. Ok is enabled only while the line parses.
class FWSPoolConfigDialog : public QDialog
{
    Q_OBJECT

public:
    explicit FWSPoolConfigDialog(QWidget *parent = nullptr);
    ~FWSPoolConfigDialog() override;

    void setData(const FWSPoolItem *pool);
    // Parses the line into the list; false (list unchanged) when a part is
    // no MAC address or the all-zero one.
    bool window2data();
    // In the order typed; a repeated address stays repeated.
    QList<Mac> macs() const { return list; }

public slots:
    void changed();
    void accept() override;

private:
    std::unique_ptr<Ui::FWSPoolConfigDialog> ui;
    QList<Mac> list;
    bool updating = false;
};

#endif
