// Keeps each support library non-empty while its units are being filled in.
namespace Tools { namespace Internal { int supportAnchor = 0; } }
