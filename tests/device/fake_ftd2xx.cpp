// A small stand-in for FTDI's libftd2xx.so with the same exported C functions and Linux ABI,
// written from the published API. Two devices: "PPLIB001", whose line loops written bytes back,
// and "FTOTHER1". The read honours a count only (it never blocks).
// The function signatures repeat the back-end's own declarations, so a fault shared by both
// would pass unseen; the device list, whose layout is the likeliest fault, is therefore written
// here byte by byte at the offsets FTDI documents, not through a structure.
#include <cstddef>
#include <cstring>
#include <string>

using DWORD = unsigned int;
using ULONG = unsigned int;
using UCHAR = unsigned char;
using USHORT = unsigned short;
using FT_HANDLE = void*;
using FT_STATUS = ULONG;

// FT_DEVICE_LIST_INFO_NODE on Linux: Flags, Type, ID and LocId as 32-bit values from offset 0,
// SerialNumber[16] at 16, Description[64] at 32, the handle at 96; one node per pointer-aligned
// stride.
namespace node {
constexpr std::size_t Flags = 0, Type = 4, ID = 8, LocId = 12, SerialNumber = 16, Description = 32,
                      Handle = 96, Size = 96 + sizeof(void*);
}

namespace {
struct Device {
    const char* serial;
    bool open = false;
    std::string loop;
    ULONG baud = 9600;
};
Device devices[2] = { { "PPLIB001" }, { "FTOTHER1" } };

Device* device(FT_HANDLE h)
{
    for (Device& d : devices)
        if (&d == h && d.open)
            return &d;
    return nullptr;
}
}

extern "C" {

__attribute__((visibility("default"))) FT_STATUS FT_CreateDeviceInfoList(DWORD* count)
{
    *count = 2;
    return 0;
}

__attribute__((visibility("default"))) FT_STATUS FT_GetDeviceInfoList(void* list, DWORD* count)
{
    for (int i = 0; i < 2; ++i) {
        unsigned char* at = static_cast<unsigned char*>(list) + i * node::Size;
        std::memset(at, 0, node::Size);
        const ULONG flags = devices[i].open ? 1 : 0, type = 5, id = 0x04036001;
        const DWORD locId = 0x2000u + unsigned(i);
        std::memcpy(at + node::Flags, &flags, 4);
        std::memcpy(at + node::Type, &type, 4);
        std::memcpy(at + node::ID, &id, 4);
        std::memcpy(at + node::LocId, &locId, 4);
        std::strcpy(reinterpret_cast<char*>(at + node::SerialNumber), devices[i].serial);
        std::strcpy(reinterpret_cast<char*>(at + node::Description), "Library device");
        const FT_HANDLE handle = devices[i].open ? &devices[i] : nullptr;
        std::memcpy(at + node::Handle, &handle, sizeof handle);
    }
    *count = 2;
    return 0;
}

__attribute__((visibility("default"))) FT_STATUS FT_OpenEx(
    void* arg, DWORD flags, FT_HANDLE* handle)
{
    if (flags != 1)
        return 6;
    for (Device& d : devices) {
        if (std::strcmp(static_cast<const char*>(arg), d.serial) == 0) {
            if (d.open)
                return 3;
            d.open = true;
            d.loop.clear();
            *handle = &d;
            return 0;
        }
    }
    return 2;
}

#define ON_DEVICE(name, ...)                                                                       \
    __attribute__((visibility("default"))) FT_STATUS name(FT_HANDLE h, ##__VA_ARGS__)

ON_DEVICE(FT_Close)
{
    Device* d = device(h);
    if (!d)
        return 1;
    d->open = false;
    return 0;
}
ON_DEVICE(FT_ResetDevice) { return device(h) ? 0 : 1; }
ON_DEVICE(FT_SetBaudRate, ULONG rate)
{
    Device* d = device(h);
    if (!d)
        return 1;
    d->baud = rate;
    return 0;
}
ON_DEVICE(FT_SetDataCharacteristics, UCHAR, UCHAR, UCHAR) { return device(h) ? 0 : 1; }
ON_DEVICE(FT_SetFlowControl, USHORT, UCHAR, UCHAR) { return device(h) ? 0 : 1; }
ON_DEVICE(FT_SetLatencyTimer, UCHAR) { return device(h) ? 0 : 1; }
ON_DEVICE(FT_SetTimeouts, ULONG, ULONG) { return device(h) ? 0 : 1; }
ON_DEVICE(FT_SetUSBParameters, ULONG, ULONG) { return device(h) ? 0 : 1; }
ON_DEVICE(FT_Write, void* buffer, DWORD count, DWORD* written)
{
    Device* d = device(h);
    if (!d)
        return 1;
    d->loop.append(static_cast<const char*>(buffer), count);
    *written = count;
    return 0;
}
ON_DEVICE(FT_Read, void* buffer, DWORD count, DWORD* got)
{
    Device* d = device(h);
    if (!d)
        return 1;
    const DWORD n = count < d->loop.size() ? count : DWORD(d->loop.size());
    std::memcpy(buffer, d->loop.data(), n);
    d->loop.erase(0, n);
    *got = n;
    return 0;
}
ON_DEVICE(FT_GetQueueStatus, DWORD* waiting)
{
    Device* d = device(h);
    if (!d)
        return 1;
    *waiting = DWORD(d->loop.size());
    return 0;
}
ON_DEVICE(FT_Purge, ULONG mask)
{
    Device* d = device(h);
    if (!d)
        return 1;
    if (mask & 1)
        d->loop.clear();
    return 0;
}
}
