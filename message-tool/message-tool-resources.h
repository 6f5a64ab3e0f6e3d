#ifndef VZ_MESSAGE_TOOL_RESOURCES_H
#define VZ_MESSAGE_TOOL_RESOURCES_H

// Registers the message tool's icons and the support library's shared ones
// under ":/icons/" (a static library's resources are not registered by
// themselves). Safe to call often.
void initMessageToolResources();

#endif
