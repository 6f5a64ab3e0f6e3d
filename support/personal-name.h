#ifndef VZ_PERSONAL_NAME_H
#define VZ_PERSONAL_NAME_H

#include <QString>

// Host and user names as they go into file names: the personal copy of a
// pool state file is named after the user and the machine, so that people
// who share a project folder never overwrite each other's device pools.
namespace Tools {

// The text with every character other than 'a'-'z', 'A'-'Z' and '0'-'9'
// removed.
QString plainNameChars(const QString &text);

// This machine's host name, filtered as above; "localhost" when nothing is
// left.
QString fileHostName();

// The environment variable USER (up to its first zero byte, read as ASCII),
// filtered as above; "user" when nothing is left.
QString fileUserName();

// The path with "-", the user, "-" and the host inserted before the file
// name's complete suffix (everything after its first '.'); /p/demo.kzn
// becomes /p/demo-anna-devbox.kzn. A name without a '.' gets them appended.
QString personalFileName(const QString &path, const QString &user, const QString &host);

} // namespace Tools

#endif
