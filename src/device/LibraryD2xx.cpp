/*
 * Loads the FTDI D2XX shared library at run time, binds its fifteen entry points and serves the
 * D2xx interface through them. The channel never sees the library's pointer handles: openEx hands
 * out numbers of its own and records the native handle behind each one. Every per-device call
 * looks its number up first and returns FT_INVALID_HANDLE for one it does not know. Device nodes
 * are copied field by field from the library's pointer-sized layout into the fixed 100-byte
 * ftdiDeviceNode. When loading or binding fails, listing reports no devices and opening reports
 * the device not found.
 */
#include "device/LibraryD2xx.h"

#include <QFile>
#include <cstddef>
#include <cstring>
#include <dlfcn.h>
#include <vector>

namespace {

// FTDI's Linux ABI, declared from the published API.
using DWORD = unsigned int;
using ULONG = unsigned int;
using UCHAR = unsigned char;
using USHORT = unsigned short;
using NativeHandle = void*;
using NativeStatus = ULONG;

// The handle field is a pointer, so this node's size follows the platform's pointer width. The
// list is therefore fetched into these nodes and then copied into ftdiDeviceNode.
struct NativeNode {
    ULONG Flags;
    ULONG Type;
    ULONG ID;
    DWORD LocId;
    char SerialNumber[16];
    char Description[64];
    NativeHandle ftHandle;
};
// The node's layout as FTDI documents it for Linux (four 32-bit fields, the serial number at 16,
// the description at 32, the handle after it); the library fills an array of these.
static_assert(offsetof(NativeNode, Flags) == 0 && offsetof(NativeNode, Type) == 4);
static_assert(offsetof(NativeNode, ID) == 8 && offsetof(NativeNode, LocId) == 12);
static_assert(offsetof(NativeNode, SerialNumber) == 16 && offsetof(NativeNode, Description) == 32);
static_assert(offsetof(NativeNode, ftHandle) == 96);
static_assert(sizeof(NativeNode) == 96 + sizeof(void*));
}

// Holds pointers into the loaded library, filled by bind in the constructor. The table is kept
// only when every symbol was found.
struct LibraryD2xx::Api {
    NativeStatus (*CreateDeviceInfoList)(DWORD*);
    NativeStatus (*GetDeviceInfoList)(NativeNode*, DWORD*);
    NativeStatus (*OpenEx)(void*, DWORD, NativeHandle*);
    NativeStatus (*Close)(NativeHandle);
    NativeStatus (*ResetDevice)(NativeHandle);
    NativeStatus (*SetBaudRate)(NativeHandle, ULONG);
    NativeStatus (*SetDataCharacteristics)(NativeHandle, UCHAR, UCHAR, UCHAR);
    NativeStatus (*SetFlowControl)(NativeHandle, USHORT, UCHAR, UCHAR);
    NativeStatus (*SetLatencyTimer)(NativeHandle, UCHAR);
    NativeStatus (*SetTimeouts)(NativeHandle, ULONG, ULONG);
    NativeStatus (*SetUSBParameters)(NativeHandle, ULONG, ULONG);
    NativeStatus (*Write)(NativeHandle, void*, DWORD, DWORD*);
    NativeStatus (*Read)(NativeHandle, void*, DWORD, DWORD*);
    NativeStatus (*GetQueueStatus)(NativeHandle, DWORD*);
    NativeStatus (*Purge)(NativeHandle, ULONG);
};

namespace {

template <typename F> bool bind(void* library, const char* name, F& function, QString& error)
{
    function = reinterpret_cast<F>(dlsym(library, name));
    // Only the first missing symbol is named in error, and later failures leave it as it is. Each
    // call stands on the right of ok &=, so every symbol is still looked up.
    if (!function && error.isEmpty())
        error = QStringLiteral("missing symbol %1").arg(QLatin1String(name));
    return function != nullptr;
}

}

LibraryD2xx::LibraryD2xx(const QString& libraryName)
{
    // RTLD_NOW resolves the library's own references at load time, so an incomplete library fails
    // here rather than at its first call. RTLD_LOCAL keeps its symbols out of the global
    // namespace.
    m_library = dlopen(QFile::encodeName(libraryName).constData(), RTLD_NOW | RTLD_LOCAL);
    if (!m_library) {
        const char* error = dlerror();
        // The dlerror text becomes m_loadError, and m_api stays null.
        m_loadError = QString::fromLocal8Bit(error ? error : "cannot load library");
        return;
    }
    auto api = std::make_unique<Api>();
    bool ok = true;
    ok &= bind(m_library, "FT_CreateDeviceInfoList", api->CreateDeviceInfoList, m_loadError);
    ok &= bind(m_library, "FT_GetDeviceInfoList", api->GetDeviceInfoList, m_loadError);
    ok &= bind(m_library, "FT_OpenEx", api->OpenEx, m_loadError);
    ok &= bind(m_library, "FT_Close", api->Close, m_loadError);
    ok &= bind(m_library, "FT_ResetDevice", api->ResetDevice, m_loadError);
    ok &= bind(m_library, "FT_SetBaudRate", api->SetBaudRate, m_loadError);
    ok &= bind(m_library, "FT_SetDataCharacteristics", api->SetDataCharacteristics, m_loadError);
    ok &= bind(m_library, "FT_SetFlowControl", api->SetFlowControl, m_loadError);
    ok &= bind(m_library, "FT_SetLatencyTimer", api->SetLatencyTimer, m_loadError);
    ok &= bind(m_library, "FT_SetTimeouts", api->SetTimeouts, m_loadError);
    ok &= bind(m_library, "FT_SetUSBParameters", api->SetUSBParameters, m_loadError);
    ok &= bind(m_library, "FT_Write", api->Write, m_loadError);
    ok &= bind(m_library, "FT_Read", api->Read, m_loadError);
    ok &= bind(m_library, "FT_GetQueueStatus", api->GetQueueStatus, m_loadError);
    ok &= bind(m_library, "FT_Purge", api->Purge, m_loadError);
    if (!ok) {
        // Some other library of that name: better no devices than a call through a null
        // pointer.
        dlclose(m_library);
        m_library = nullptr;
        return;
    }
    // m_api is set only after all fifteen symbols are bound. A null m_api is what every method
    // checks to mean "no library".
    m_api = std::move(api);
}

LibraryD2xx::~LibraryD2xx()
{
    // Handles still open are closed through the library before dlclose unloads the code the
    // function pointers point into.
    if (m_api)
        for (const Open& o : std::as_const(m_open))
            m_api->Close(o.native);
    m_api.reset();
    if (m_library)
        dlclose(m_library);
}

LibraryD2xx::Open* LibraryD2xx::open(FT_HANDLE handle)
{
    // The returned pointer points into m_open and stays good only until the next insert or remove.
    auto it = m_open.find(handle);
    return it == m_open.end() ? nullptr : &it.value();
}

FT_STATUS LibraryD2xx::createDeviceInfoList(quint32* numDevs)
{
    if (!numDevs)
        return FT_INVALID_PARAMETER;
    // Without a loaded library the list is empty rather than an error, so discovery simply finds
    // nothing.
    if (!m_api) {
        *numDevs = 0;
        return FT_OK;
    }
    DWORD count = 0;
    const NativeStatus status = m_api->CreateDeviceInfoList(&count);
    *numDevs = status == FT_OK ? count : 0;
    return status;
}

FT_STATUS LibraryD2xx::getDeviceInfoList(ftdiDeviceNode* list, quint32* numDevs)
{
    if (!list || !numDevs)
        return FT_INVALID_PARAMETER;
    if (!m_api) {
        *numDevs = 0;
        return FT_OK;
    }
    // The library fills as many nodes as its own list holds, whatever room we have: ask it
    // for its count first and give it a buffer of that size.
    DWORD count = 0;
    NativeStatus status = m_api->CreateDeviceInfoList(&count);
    if (status != FT_OK)
        return status;
    // The vector has at least one element, so data() is not null even when the library reports no
    // devices.
    std::vector<NativeNode> native(std::max<DWORD>(count, 1));
    DWORD filled = count;
    status = m_api->GetDeviceInfoList(native.data(), &filled);
    if (status != FT_OK)
        return status;
    // Copies no more than the caller's room, the number the library filled and the count it
    // reported. Example: room 3, count 5 and filled 5 give 3 nodes.
    const quint32 n = std::min<quint32>({ *numDevs, filled, count });
    for (quint32 i = 0; i < n; ++i) {
        const NativeNode& from = native[i];
        ftdiDeviceNode& to = list[i];
        // Zeroing the node first leaves ftHandle at 0 unless the device is open through this
        // object.
        std::memset(&to, 0, sizeof to);
        to.flags = from.Flags;
        to.deviceType = from.Type;
        to.id = from.ID;
        to.locid = from.LocId;
        std::memcpy(to.serialNumber, from.SerialNumber, sizeof to.serialNumber);
        // The last byte is forced to zero, so a library field without a terminator loses its final
        // character here.
        to.serialNumber[sizeof to.serialNumber - 1] = 0;
        std::memcpy(to.description, from.Description, sizeof to.description);
        to.description[sizeof to.description - 1] = 0;
        // The native handle is translated back to the number openEx gave it. A null native handle
        // never matches.
        for (auto it = m_open.cbegin(); it != m_open.cend(); ++it)
            if (from.ftHandle && it->native == from.ftHandle)
                to.ftHandle = it.key();
    }
    *numDevs = n;
    return FT_OK;
}

FT_STATUS LibraryD2xx::openEx(const char* arg, quint32 flags, FT_HANDLE* handle)
{
    if (!arg || !handle)
        return FT_INVALID_PARAMETER;
    if (!m_api)
        return FT_DEVICE_NOT_FOUND;
    QByteArray text(arg); // the library takes a non-const pointer
    NativeHandle native = nullptr;
    const NativeStatus status = m_api->OpenEx(text.data(), flags, &native);
    if (status != FT_OK)
        return status;
    *handle = m_nextHandle++;
    // A new entry starts with a read timeout of 0, so read() returns only what is already queued
    // until setTimeouts records another value.
    m_open.insert(*handle, Open { native, 0 });
    return FT_OK;
}

FT_STATUS LibraryD2xx::close(FT_HANDLE handle)
{
    Open* o = open(handle);
    if (!o)
        return FT_INVALID_HANDLE;
    const NativeStatus status = m_api->Close(o->native);
    // The entry is removed whatever Close returns, so the number is dead afterwards even when the
    // library reports an error.
    m_open.remove(handle);
    return status;
}

FT_STATUS LibraryD2xx::resetDevice(FT_HANDLE handle)
{
    Open* o = open(handle);
    return o ? m_api->ResetDevice(o->native) : FT_INVALID_HANDLE;
}

FT_STATUS LibraryD2xx::setBaudRate(FT_HANDLE handle, quint32 baudRate)
{
    Open* o = open(handle);
    return o ? m_api->SetBaudRate(o->native, baudRate) : FT_INVALID_HANDLE;
}

FT_STATUS LibraryD2xx::setDataCharacteristics(
    FT_HANDLE handle, quint8 wordLength, quint8 stopBits, quint8 parity)
{
    Open* o = open(handle);
    return o ? m_api->SetDataCharacteristics(o->native, wordLength, stopBits, parity)
             : FT_INVALID_HANDLE;
}

FT_STATUS LibraryD2xx::setFlowControl(
    FT_HANDLE handle, quint16 flowControl, quint8 xon, quint8 xoff)
{
    Open* o = open(handle);
    return o ? m_api->SetFlowControl(o->native, flowControl, xon, xoff) : FT_INVALID_HANDLE;
}

FT_STATUS LibraryD2xx::setLatencyTimer(FT_HANDLE handle, quint8 millisecs)
{
    Open* o = open(handle);
    return o ? m_api->SetLatencyTimer(o->native, millisecs) : FT_INVALID_HANDLE;
}

FT_STATUS LibraryD2xx::setTimeouts(FT_HANDLE handle, quint32 readTimeout, quint32 writeTimeout)
{
    Open* o = open(handle);
    if (!o)
        return FT_INVALID_HANDLE;
    const NativeStatus status = m_api->SetTimeouts(o->native, readTimeout, writeTimeout);
    // The timeout is recorded only when the library accepted it, so read() follows the timeout
    // actually in force.
    if (status == FT_OK)
        o->readTimeoutMs = readTimeout;
    return status;
}

FT_STATUS LibraryD2xx::setUSBParameters(
    FT_HANDLE handle, quint32 inTransferSize, quint32 outTransferSize)
{
    Open* o = open(handle);
    return o ? m_api->SetUSBParameters(o->native, inTransferSize, outTransferSize)
             : FT_INVALID_HANDLE;
}

FT_STATUS LibraryD2xx::write(
    FT_HANDLE handle, const void* buffer, quint32 bytesToWrite, quint32* bytesWritten)
{
    // The count is zeroed before any check, so the caller sees 0 on every early return where a
    // pointer was given.
    if (bytesWritten)
        *bytesWritten = 0;
    Open* o = open(handle);
    if (!o)
        return FT_INVALID_HANDLE;
    if ((!buffer && bytesToWrite > 0) || !bytesWritten)
        return FT_INVALID_PARAMETER;
    DWORD written = 0;
    const NativeStatus status
        = m_api->Write(o->native, const_cast<void*>(buffer), bytesToWrite, &written);
    *bytesWritten = std::min<quint32>(written, bytesToWrite);
    return status;
}

FT_STATUS LibraryD2xx::read(FT_HANDLE handle, void* buffer, quint32 bytesToRead, quint32* bytesRead)
{
    if (bytesRead)
        *bytesRead = 0;
    Open* o = open(handle);
    if (!o)
        return FT_INVALID_HANDLE;
    if ((!buffer && bytesToRead > 0) || !bytesRead)
        return FT_INVALID_PARAMETER;
    if (o->readTimeoutMs == 0) {
        // The library's 0 means "wait for ever"; ours means "what is there now".
        DWORD waiting = 0;
        const NativeStatus status = m_api->GetQueueStatus(o->native, &waiting);
        if (status != FT_OK)
            return status;
        // Example: asking for 17 bytes with 5 queued reads 5. With none queued, the call returns
        // FT_OK and 0 bytes without calling Read.
        bytesToRead = std::min<quint32>(bytesToRead, waiting);
        if (bytesToRead == 0)
            return FT_OK;
    }
    DWORD got = 0;
    const NativeStatus status = m_api->Read(o->native, buffer, bytesToRead, &got);
    *bytesRead = std::min<quint32>(got, bytesToRead);
    return status;
}

FT_STATUS LibraryD2xx::getQueueStatus(FT_HANDLE handle, quint32* bytesWaiting)
{
    Open* o = open(handle);
    if (!o)
        return FT_INVALID_HANDLE;
    // The handle is checked before the output pointer, so an unknown handle reports
    // FT_INVALID_HANDLE even with a null pointer.
    if (!bytesWaiting)
        return FT_INVALID_PARAMETER;
    DWORD waiting = 0;
    const NativeStatus status = m_api->GetQueueStatus(o->native, &waiting);
    *bytesWaiting = waiting;
    return status;
}

FT_STATUS LibraryD2xx::purge(FT_HANDLE handle, quint32 mask)
{
    Open* o = open(handle);
    // The mask is passed through unchanged; tftdichip has already translated fQueue into it.
    return o ? m_api->Purge(o->native, mask) : FT_INVALID_HANDLE;
}
