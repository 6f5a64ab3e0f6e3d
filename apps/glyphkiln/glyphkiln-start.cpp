/*
 * Sets the fixed vendor, domain, name, language and caption strings that the support library uses.
 */
#include "glyphkiln-start.h"

#include "xr-system.h"

void Glyphkiln::setIdentity()
{
    XrSystem::setVendor(QStringLiteral("Morvane"));
    XrSystem::setDomain(QStringLiteral("morvane.example"));
    XrSystem::setName(QStringLiteral("glyphkiln"));
    XrSystem::setLanguage(QStringLiteral("de_DE"));
    XrSystem::setCaption(QStringLiteral("Font Converter"));
}
