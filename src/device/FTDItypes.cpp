/*
 * Translates the channel's enumeration codes into D2XX values by indexing a fixed table with the
 * code. It also moves text between QByteArray and the fixed-size character fields of a device
 * node. Each lookup returns -1 for a code outside its table, which tftdichip turns into FtdiError.
 */
#include "device/FTDItypes.h"

#include <QByteArray>
#include <array>
#include <cstring>

namespace ftdi {

namespace {
    // The code is checked against both ends before indexing, and T(-1) is the out-of-range result
    // for every table. Example: baudRateValue(5) returns 9600 and baudRateValue(14) returns -1.
    template <typename T, std::size_t N> T lookup(const std::array<T, N>& table, int code)
    {
        if (code < 0 || code >= int(N))
            return T(-1);
        return table[std::size_t(code)];
    }
}

qint64 baudRateValue(int code)
{
    static constexpr std::array<qint64, 14> rates { 300, 600, 1200, 2400, 4800, 9600, 14400, 19200,
        38400, 57600, 115200, 230400, 460800, 921600 };
    return lookup(rates, code);
}

int wordLengthValue(int code)
{
    static constexpr std::array<int, 2> values { 8, 7 };
    return lookup(values, code);
}

int stopBitsValue(int code)
{
    // fStopBits1 gives 0 and fStopBits2 gives 2; these are the table's values, not stop-bit
    // counts.
    static constexpr std::array<int, 2> values { 0, 2 };
    return lookup(values, code);
}

int parityValue(int code)
{
    static constexpr std::array<int, 5> values { 0, 1, 2, 3, 4 };
    return lookup(values, code);
}

int flowControlValue(int code)
{
    static constexpr std::array<int, 4> values { 0x0000, 0x0100, 0x0200, 0x0400 };
    return lookup(values, code);
}

int purgeMask(int code)
{
    // Indexed by fQueue: fSendQueue gives 2, fReceiveQueue gives 1, and fAll gives 3, both of
    // those bits together.
    static constexpr std::array<int, 3> values { 2, 1, 3 };
    return lookup(values, code);
}

QByteArray nodeSerial(const ftdiDeviceNode& node)
{
    // memchr is bounded by the 16-byte field, so a serial with no zero byte comes back as all 16
    // bytes.
    const auto* end
        = static_cast<const char*>(std::memchr(node.serialNumber, 0, sizeof node.serialNumber));
    const qsizetype length = end ? end - node.serialNumber : qsizetype(sizeof node.serialNumber);
    return QByteArray(node.serialNumber, length);
}

void setNodeText(char* field, int fieldSize, const QByteArray& text)
{
    // The whole field is zeroed first and at most fieldSize - 1 bytes are copied, which leaves a
    // zero at the end. Example: a 20-byte text in a 16-byte field keeps its first 15 bytes.
    std::memset(field, 0, std::size_t(fieldSize));
    std::memcpy(field, text.constData(), std::size_t(qMin<qsizetype>(text.size(), fieldSize - 1)));
}

}
