/*
 * Prefixes log text with "[FWS] " and wraps it in an ANSI color escape, reset afterwards.
 */
#include "fws_service_host.h"

QString FWSServiceHost::toWarning(const QString &text)
{
    return QLatin1String("[FWS] \x1b[33m") + text + QLatin1String("\x1b[0m");
}

QString FWSServiceHost::toError(const QString &text)
{
    return QLatin1String("[FWS] \x1b[31m") + text + QLatin1String("\x1b[0m");
}
