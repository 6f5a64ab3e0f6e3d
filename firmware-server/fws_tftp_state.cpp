#include "fws_tftp_state.h"

#include <QRandomGenerator>

FWSTFTPState::FWSTFTPState(FWSClientItem *cli, Direction dir, QObject *parent)
    : QObject(parent)
    , direction(dir)
    , device(cli)
{
    retryTimer.setSingleShot(true);
    failTimer.setSingleShot(true);
    failTimer.setInterval(DefaultFailTimeout);
    connect(&retryTimer, &QTimer::timeout, this, &FWSTFTPState::onRetryTimeout);
    connect(&failTimer, &QTimer::timeout, this, &FWSTFTPState::onFailTimeout);
}

void FWSTFTPState::setFailTimeout(unsigned ms)
{
    failTimer.setInterval(int(qMin<unsigned>(ms, 0x7FFFFFFF)));
}

void FWSTFTPState::startRetryTimer()
{
    const int start = qMax(failTimer.interval() / 60, 100);
    if (start > retryInterval)
        retryInterval = start;
    else
        retryInterval += retryInterval * 33 / 100;
    if (retryInterval > 5000)
        retryInterval = 5000;
    const int r = int(QRandomGenerator::global()->generate() & 0x7FFFFFFF);
    int wait = r % 512 + retryInterval - 256;
    if (wait <= 99)
        wait = r % 32 + 80;
    retryTimer.start(wait);
    if (!failTimer.isActive())
        failTimer.start();
}

void FWSTFTPState::stopRetryTimer()
{
    retryInterval = 0;
    retryTimer.stop();
    failTimer.stop();
}

void FWSTFTPState::close()
{
    position = 0;
    fileData.clear();
    registryData.clear();
}

void FWSTFTPState::onRetryTimeout()
{
    emit retry(device);
}

void FWSTFTPState::onFailTimeout()
{
    emit fail(device);
}
