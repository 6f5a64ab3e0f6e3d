/*
 * Hands the organisation, the domain, the application name and an optional version to
 * QCoreApplication. The two-argument form takes the organisation and the domain from the constants
 * in constants.h.
 */
#include "identity.h"
#include "constants.h"

#include <QCoreApplication>

namespace Tools {

void setApplicationIdentity(const QString &organisation, const QString &domain, const QString &application,
                            const QString &version)
{
    QCoreApplication::setOrganizationName(organisation);
    QCoreApplication::setOrganizationDomain(domain);
    QCoreApplication::setApplicationName(application);
    if (!version.isEmpty())
        QCoreApplication::setApplicationVersion(version);
}

void setApplicationIdentity(const QString &application, const QString &version)
{
    setApplicationIdentity(QLatin1String(Vz::OrganizationName), QLatin1String(Vz::OrganizationDomain), application,
                           version);
}

} // namespace Tools
