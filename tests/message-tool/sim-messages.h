#ifndef VZ_SIM_MESSAGES_H
#define VZ_SIM_MESSAGES_H

// Definitions and messages for the message tool's tests: a small
// definition tree built in code (also written out as an "mtdef" file for
// tests that load one) and builders of the messages a device sends.

#include "mtd16-item.h"
#include "mtd16-message.h"

#include <QByteArray>
#include <QList>
#include <QString>

namespace Sim {

// Tag codes of the definitions.
enum Tag {
    Msg = 0xF001,       // Message: the outer element of most test messages
    Status = 0xF002,    // Message
    Items = 0xC001,     // List
    Get = 0xD001,       // Request
    Count = 0x1005,     // Integer
    Mode = 0x1006,      // Integer with the enums Fast (2) and Ready (3)
    Flag = 0x2003,      // Bool
    Name = 0x3001,      // String
    Blob = 0x0001,      // Binary
    Secret = 0x1010,    // Integer, secure
};

// The tree of the tags above; the caller owns it.
MTD16::Item *definitions();
// The same definitions as the text of an "mtdef" file.
QByteArray definitionsFile();

// Msg(Count=count Name=name).
MTD16::Message counted(int count, const QString &name = QStringLiteral("x"));
// Msg(Count=1 Items=(Count=2 Flag=true)): one plain element and one list of two.
MTD16::Message withList();
// Msg holding `levels` Items lists, each inside the one before, the last
// holding Count=1.
MTD16::Message nested(int levels);
// The longest message, holding as many empty elements as fit.
MTD16::Message mostElements();
// The longest message, one Blob of bytes that have no text form.
MTD16::Message longestBlob();
// The i-th message of a fixed mix of plain and nested messages of 10 to 60
// bytes, the same for every run.
MTD16::Message mixed(int i);

// The bytes of several messages one after the other.
QByteArray stream(const QList<MTD16::Message> &messages);

} // namespace Sim

#endif
