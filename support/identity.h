#ifndef VZ_IDENTITY_H
#define VZ_IDENTITY_H

#include <QString>

namespace Tools {

// Names the program to Qt before anything opens its settings: the
// organisation and the application name make the settings store, which
// stored files of users are found by, so these names never change. An
// empty version leaves the one set before.
void setApplicationIdentity(const QString &organisation, const QString &domain, const QString &application,
                            const QString &version);
// The same for a program of this system's organisation.
void setApplicationIdentity(const QString &application, const QString &version = QString());

} // namespace Tools

#endif
