#ifndef DEVICE_VIEW_RESOURCES_H
#define DEVICE_VIEW_RESOURCES_H

// Registers the library's resources (":/icons/", ":/maps/"); a static
// library's resources are not registered by themselves. Safe to call often.
void initDeviceViewResources();

#endif
