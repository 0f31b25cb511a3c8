#pragma once

// D2XX through FTDI's own libftd2xx.so, when the user has installed it. The library is loaded
// with dlopen through the normal search path; the declarations are ours, following FTDI's
// published API and its Linux ABI (DWORD and ULONG are 32-bit unsigned int, FT_HANDLE a
// pointer). Without the library this back-end lists no device and opens nothing.

#include "device/D2xx.h"

#include <QHash>
#include <QString>
#include <memory>

class LibraryD2xx final : public D2xx {
public:
    static constexpr char kDefaultLibrary[] = "libftd2xx.so";

    explicit LibraryD2xx(const QString& libraryName = QString::fromLatin1(kDefaultLibrary));
    ~LibraryD2xx() override; // closes what is still open, then unloads

    bool isLoaded() const { return m_api != nullptr; }
    QString loadError() const { return m_loadError; }

    FT_STATUS createDeviceInfoList(quint32* numDevs) override;
    FT_STATUS getDeviceInfoList(ftdiDeviceNode* list, quint32* numDevs) override;
    FT_STATUS openEx(const char* arg, quint32 flags, FT_HANDLE* handle) override;
    FT_STATUS close(FT_HANDLE handle) override;
    FT_STATUS resetDevice(FT_HANDLE handle) override;
    FT_STATUS setBaudRate(FT_HANDLE handle, quint32 baudRate) override;
    FT_STATUS setDataCharacteristics(
        FT_HANDLE handle, quint8 wordLength, quint8 stopBits, quint8 parity) override;
    FT_STATUS setFlowControl(
        FT_HANDLE handle, quint16 flowControl, quint8 xon, quint8 xoff) override;
    FT_STATUS setLatencyTimer(FT_HANDLE handle, quint8 millisecs) override;
    FT_STATUS setTimeouts(FT_HANDLE handle, quint32 readTimeout, quint32 writeTimeout) override;
    FT_STATUS setUSBParameters(
        FT_HANDLE handle, quint32 inTransferSize, quint32 outTransferSize) override;
    FT_STATUS write(
        FT_HANDLE handle, const void* buffer, quint32 bytesToWrite, quint32* bytesWritten) override;
    FT_STATUS read(
        FT_HANDLE handle, void* buffer, quint32 bytesToRead, quint32* bytesRead) override;
    FT_STATUS getQueueStatus(FT_HANDLE handle, quint32* bytesWaiting) override;
    FT_STATUS purge(FT_HANDLE handle, quint32 mask) override;

private:
    struct Api;
    struct Open {
        void* native = nullptr;
        quint32 readTimeoutMs = 0;
    };
    Open* open(FT_HANDLE handle);

    void* m_library = nullptr;
    std::unique_ptr<Api> m_api;
    QString m_loadError;
    QHash<FT_HANDLE, Open> m_open;
    FT_HANDLE m_nextHandle = 1;
};
