#pragma once

// The THUL logger's row in the device table (VKDDEVICES.IDDEV): the import files its objects
// under it and the lists show the objects stored under it.
inline constexpr int ThulDeviceId = 14;
