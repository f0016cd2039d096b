#pragma once
// Putting the unit into its boot loader and writing one image into its flash,
// over TCP (packets) or over the serial line (text frames and S2 records).
// The image's 32-byte head goes last, so an interrupted write never leaves a
// head the boot loader would start. Every answer must be an ACK or a status of
// at least 1; a missing or refused answer is a failure.
#include "config/sections.h"
#include "link/device_link.h"

#include <QString>
#include <cstdint>
#include <functional>
#include <optional>

namespace tempesta::firmware {

// Where the boot loader is reached: a TCP address and port, or (address 0)
// the link's serial port.
struct BootTarget {
    uint32_t tcpAddress = 0;  // host order; 0 or 255.255.255.255: serial
    quint16 tcpPort = 0;
    bool serial() const { return tcpAddress == 0 || tcpAddress == 0xFFFFFFFF || tcpPort == 0; }
};

// The target the link's settings name: its TCP address and port on an
// Ethernet link, the serial port otherwise.
BootTarget TargetOf(const link::DeviceLink& link);

struct ProgressSink {
    std::function<void(int maximum, int position)> set;  // may be empty
    std::function<bool()> abortRequested;                // may be empty
};

// Asks the running application to restart into its boot loader and connects
// to it. A unit already waiting in its boot loader is found too. Refreshes
// the boot loader version kept with the identity (BoardInfo) when the reply
// carries one from 2.00 to 4.00.
bool EnterBootLoader(link::DeviceLink& link, config::ConfigImage& image, const BootTarget& target);

struct ProgramImageResult {
    bool ok = false;
    bool aborted = false;
    QString failedStep;  // what failed, for the log and the report
};

// Writes the image file at `flashAddress` (the body from byte 32 on first,
// then the 32-byte head). The boot loader must have been entered. Every
// sector the image touches is erased first.
ProgramImageResult ProgramImage(link::DeviceLink& link, uint32_t flashAddress, const QString& imagePath,
                                const BootTarget& target, const ProgressSink& progress = {});

// The same checks ProgramImage makes before it sends anything: an address
// in the writable range, a file of at least 64 bytes that fits below the end
// of the flash (and, when given, below `regionEnd`). Empty when the image may
// go, else the reason.
QString CheckImage(uint32_t flashAddress, const QString& imagePath, std::optional<uint32_t> regionEnd = {});

// Whether a boot loader answers at the target (a connection, then its ping):
// a unit an earlier run left in its boot loader answers nothing else.
bool BootLoaderAnswers(link::DeviceLink& link, const BootTarget& target);

// Leaves the boot loader over TCP: the packet-form reset with the reset code.
bool ResetThroughBootLoader(link::DeviceLink& link, int timeLimitMs = 500);

// One text (a frame or a record line) to the serial boot loader; the answer
// up to its ACK or NAK.
std::vector<uint8_t> ExchangeBootText(link::DeviceLink& link, const QByteArray& text, int extraAttempts,
                                      int timeLimitMs);

// The running application's own request to restart into its boot loader, in
// the form the link speaks (the packet form waits `packetLimitMs`).
void AskForBootLoader(link::DeviceLink& link, int packetLimitMs);

// ESC on the serial line: the boot loader abandons its current mode.
void AbandonBootLoaderMode(link::DeviceLink& link);

// What the operator is told whenever programming stops after the unit went
// into its boot loader.
inline constexpr char kLeftInBootLoaderText[] =
    "The Encoder/Decoder is waiting in its boot loader and will not run until new firmware is programmed.\n"
    "Program the firmware again, or press Reboot Hardware to restart it.";

}  // namespace tempesta::firmware
