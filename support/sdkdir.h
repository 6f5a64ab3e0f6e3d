#ifndef VZ_SDKDIR_H
#define VZ_SDKDIR_H

#include <QString>

namespace Tools {

// The SDK of a development tree: $VANTRELDIR + "/src/sdk" when that folder
// exists, else empty. The found folder is kept until it disappears.
QString vantrelSdkDir();

// The folder that holds the installed SDKs: the settings key
// "Preferences/VantrelSDK", else $VANTRELSDK, when either names an existing
// folder (kept until it disappears); else the home folder + "/VantrelSDK",
// whether or not that exists. Never empty.
QString vantrelSDKRepositoryDir();

} // namespace Tools

#endif
