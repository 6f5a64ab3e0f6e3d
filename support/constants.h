#ifndef VZ_CONSTANTS_H
#define VZ_CONSTANTS_H

// Names and numbers that several programs must agree on. Keep each one here
// only, so that a reader and a writer in different programs never drift apart.

namespace Vz {

// Organisation and its domain given to every program's application object.
constexpr char OrganizationName[] = "Morvane";
constexpr char OrganizationDomain[] = "morvane.example";

// kzmgr's application name: its settings store, which kzreset reads too.
constexpr char ManagerApplication[] = "VantrelManager";

// Namespace URIs of the project file, formats 1 and 2.
constexpr char ProjectNamespace1[] = "http://morvane.example/Vantrel/Project/2009";
constexpr char ProjectNamespace2[] = "http://morvane.example/Vantrel/Project/2009/42";

// Namespace URI of the firmware server's pool state file.
constexpr char PoolStateNamespace[] = "http://morvane.example/Vantrel/FirmwareServer/2009";

// The devices' 24-bit MAC vendor prefix: completes a MAC address that is
// written with its low three bytes only. A locally administered prefix by
// default; a site may set another one in the settings key below.
constexpr unsigned MacVendorPrefixDefault = 0x02A75E;
constexpr char MacVendorPrefixKey[] = "Preferences/MacVendorPrefix";

// The vendor prefix in effect: the settings key of the program's default
// settings store when it holds a valid non-zero 24-bit value (hexadecimal
// text such as "02:A7:5E", "02-A7-5E" or "0x02A75E"), else the default.
unsigned macVendorPrefix();

} // namespace Vz

#endif
