#pragma once
// Memory Dump of the Debug page: reads a range of a unit's memory through one
// of four routes (the main board's application, the network board's
// application, the boot loader over TCP, the boot loader over the serial
// cable) and stores the bytes in a binary file. Runs headless: everything the
// operator sees goes through the link's OperatorHost.
#include "link/device_link.h"

#include <QByteArray>
#include <QString>

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace tempesta::tools {

// The items of combo_mem_dump_interface, in order.
enum class DumpInterface { Application = 0, NetworkBoard = 1, BootLoaderTcp = 2, BootLoaderSerial = 3 };
inline constexpr std::array<const char*, 4> kDumpInterfaceItems{"NimbixTV Application", "Linkbay Application",
                                                                "Boot-loader - Ethernet", "Boot-loader - RS232"};

namespace memory_dump {
inline constexpr char kDefaultAddress[] = "30000";  // editMemDumpAddress
inline constexpr char kDefaultSize[] = "10000";     // editMemDumpSize
inline constexpr int kAddressMaxChars = 8;
inline constexpr int kSizeMaxChars = 6;
inline constexpr char kFileDialogTitle[] = "Open Binary Memory Dump File";
inline constexpr char kFileFilter[] = "Binary Files|*.bin";

inline constexpr uint32_t kPacketChunkBytes = 4064;  // items 0-2
inline constexpr uint32_t kSerialChunkBytes = 2048;  // item 3
inline constexpr int kPacketMs = 5000;
inline constexpr int kSerialMs = 4000;
inline constexpr int kBootConnectMs = 10000;
inline constexpr int kRestartRequestMs = 500;
// The network board reads 1-4096 bytes and nothing whose address + length
// lies above this.
inline constexpr uint32_t kBoardMaxRead = 4096;
inline constexpr uint64_t kBoardLimit = 0x3FFFFFF;
inline constexpr char kSerialDumpName[] = "AUR+|DUMPMEM|";
}  // namespace memory_dump

// What the operator is told after a dump through the boot loader.
inline constexpr char kDumpLeftInBootLoaderTcpText[] =
    "The Encoder/Decoder is still waiting in its boot loader and does not run its application.\n"
    "Press Reset BtLdr on the Debug page, or Reboot Hardware, to restart it.";
inline constexpr char kDumpLeftInBootLoaderSerialText[] =
    "The Encoder/Decoder was restarted into its boot loader for the dump and is still waiting there.\n"
    "Press Reset Hardware, or Reboot Hardware, to restart its application.";

// editMemDumpAddress / editMemDumpSize: at most 8 hexadecimal digits, either
// case; any other character reads as 0.
uint32_t ParseDumpHex(const QString& text);

// One chunk's request payload; nothing when the chunk may not be asked for.
// Application: u16 length, 0x00, u24 address (the address keeps its low 24 bits).
std::optional<std::vector<uint8_t>> ApplicationDumpPayload(uint32_t address, uint32_t length);
// Network board: u32 address, 0x00, 0x00, u16 length.
std::optional<std::vector<uint8_t>> BoardDumpPayload(uint32_t address, uint32_t length);
// Serial boot loader: SOH "AUR+|DUMPMEM|", 6 hex digits of address, 4 of
// length, EOT (upper case; longer values keep their low digits).
QByteArray SerialDumpFrame(uint32_t address, uint32_t length);
// The chunk's bytes in a serial boot loader's answer, or nothing when the
// answer stops the dump (too short, NAK, ESC).
std::optional<std::vector<uint8_t>> DecodeSerialDumpAnswer(std::span<const uint8_t> answer, uint32_t chunk);
// The chunk's bytes in a packet-form route's answer (items 0-2: the reply's
// payload as the link returns it, a lone ACK for an empty one): at most the
// chunk, fewer when the answer carries fewer (whole words, as the reply
// holds them), or nothing when the answer carries no data and stops the dump.
std::optional<std::span<const uint8_t>> DecodePacketDumpAnswer(std::span<const uint8_t> answer, uint32_t chunk,
                                                               bool packetForm);

// The routes whose requests carry a 24-bit address (the main board's
// application, both boot loader routes) cannot name anything above it.
inline constexpr uint32_t kDumpMaxAddress24 = 0xFFFFFF;
// Why the range cannot be dumped through the route, or empty when it can:
// its last byte (address + length - 1) lies above what the route names.
QString DumpRangeProblem(DumpInterface interface, uint32_t address, uint32_t length);

// The message of a dump that stopped before its end.
QString DumpStoppedText(uint64_t saved, uint64_t size, const QString& path);
// The message of a dump some of whose answers carried fewer bytes than asked.
QString DumpShortAnswersText(int shortAnswers, uint32_t firstAddress, uint64_t saved, uint64_t size);

struct DumpRequest {
    DumpInterface interface = DumpInterface::Application;
    uint32_t address = 0;
    uint32_t length = 0;
    QString path;  // the file chosen for the bytes
    // The Main tab's address and port: where the boot loader listens (item 2).
    QString bootTcpAddress;
    uint16_t bootTcpPort = 0;
};

struct DumpResult {
    bool complete = false;    // every byte asked for is in the file
    uint64_t bytesSaved = 0;  // what the file holds
    int shortAnswers = 0;     // answers that carried fewer bytes than asked
    QString message;          // what the operator was shown; empty: nothing
    bool unitInBootLoader = false;
};

// The dump after its file was chosen: a range the route cannot name is
// refused with a message before anything is sent. Otherwise it connects as
// the route needs, reads chunk by chunk with the wait window's bar and
// ABORT, writes exactly the bytes read and cuts the file there. An answer
// shorter than its chunk has what it carries written and the dump goes on
// with the next chunk. A dump that stops early says how many bytes were
// saved, one with short answers says so too; a complete one says nothing
// unless the unit was left in its boot loader. The pages are disabled
// meanwhile and given back on every path; the link stays as it is.
DumpResult DumpMemory(link::DeviceLink& link, const DumpRequest& request);

}  // namespace tempesta::tools
