#pragma once
// What a simulated unit is made of and how it may misbehave: its generation,
// its links, its identity, the fault knobs and the start-up options. Apart
// from SimUnit so that the unit's features can take the options without the
// whole unit.
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <QtGlobal>

namespace tempesta::sim {

enum class Generation {
    Current,  // packet form, 60-byte identity, a network board
    Older,    // legacy text form only, short identity
};

// The unit's side of a connection.
enum class Link { Tcp, Serial, Modem };

// Faults that apply to every exchange unless narrowed by `onlyCommand` or
// `onlyExchange` (1-based count of requests received since start).
//
// A request that meets `noReply`, or a `forcedStatus`, is not carried out:
// the unit's state stays as it was. `dropAfterBytes` counts the bytes of the
// one answer (garbage included): TCP closes the connection, the modem loses
// the carrier ("NO CARRIER"), the serial line goes quiet for the rest of that
// answer. `bytesPerSecond` paces the whole link in both directions; it is
// taken from the rules without `onlyCommand`/`onlyExchange` (the largest wins).
struct Faults {
    std::optional<uint32_t> onlyCommand;  // limit the knobs to this command id
    std::optional<int> onlyExchange;      // ... or to this request number
    bool noReply = false;
    std::vector<uint8_t> garbageBefore;    // sent before the reply
    std::vector<uint8_t> garbageAfter;     // sent after the reply (between replies)
    bool wrongSequenceFirst = false;       // a reply with another sequence, then the right one
    bool splitBytes = false;               // reply sent one byte at a time
    int splitDelayMs = 0;                  //   with this delay between bytes
    std::optional<int32_t> forcedStatus;   // reply status replaced (-3, -6, -10, 0 ...)
    std::optional<qint64> dropAfterBytes;  // close the connection after this many bytes sent
    std::optional<size_t> payloadBytes;    // the answer carries at most this much of its payload
    bool legacyOnly = false;               // ignore packet-form requests
    int bytesPerSecond = 0;                // link-rate limit, 0 = unlimited
};

// What the identity queries report. Version words are major * 65536 + minor.
struct Identity {
    uint32_t bootLoaderVersion = 0x00030002;
    uint32_t dspVersion = 0x00010005;
    uint32_t applicationVersion = 0;  // 0: 0x00080005 (Current) or 0x0006005A (Older)
    uint32_t locationTableVersion = 0x00080001;
    uint32_t uniqueId = 0x1A2B3C4D;
    uint32_t optionsWord = 0;
    uint8_t type = 4;            // Tempesta encoder/decoder
    uint8_t expansionBoard = 2;  // network board present
    uint32_t networkBoardVersion = 0x00030005;
    std::array<uint8_t, 4> networkBoardIp{127, 0, 0, 1};  // first dotted octet first
    uint32_t networkBoardTcpPort = 0;                     // 0: the TCP command port (59911 when not listening)
    std::optional<std::array<uint8_t, 6>> mac;            // unset: the maker's OUI, then 12 34 56
    uint16_t modelCode = 0x4243;
};

// How the unit's boot loader behaves.
struct BootLoaderOptions {
    // The application restarts into its boot loader when asked (0x00010001,
    // SOH "AUR+|BTLDR|" EOT); off, the request is only counted.
    bool enterBootLoaderOnRequest = true;
    // Its serial texts: 0 "E01.02 or earlier", 1 "V01.00-V01.03", 2 "V02.00 or later".
    int bootLoaderGeneration = 2;
    int bootLoaderBaud = 9600;          // its serial rate, whatever the application's
    std::string bootLoaderVersionText;  // "": "V" major "." minor of identity.bootLoaderVersion
    // Off: the flash ships without the application, so the unit starts (and
    // stays) in its boot loader until one is programmed.
    bool applicationInFlash = true;
};

// The network board's FTP server and how the board installs what arrives.
struct BoardFtpOptions {
    // The board's FTP server, started with the unit (see SimUnit::startBoardFtp). An
    // image the board can use is installed `boardInstallMs` after its upload
    // completed; the board then restarts, and for `boardRestartMs` the TCP
    // command port closes its connections and drops new ones.
    bool boardFtp = false;
    int boardInstallMs = 3000;
    int boardRestartMs = 2000;
};

struct Options : BootLoaderOptions, BoardFtpOptions {
    Generation generation = Generation::Current;
    std::vector<std::string> passwords{"1234"};  // accepted logon passwords
    int maxSessions = 4;
    // Firmware that keeps a session after the TCP connection it came on
    // closed, until it is logged off (the default frees it with the
    // connection).
    bool sessionsOutliveConnection = false;
    // Per-link permission: logons refused on these links give -11.
    bool tcpAllowed = true;
    bool serialAllowed = true;
    bool modemAllowed = true;
    // Commands refused on one link give -8 there.
    std::vector<std::pair<Link, uint32_t>> refusedCommands;
    // Commands that change the unit (groups 1-4 except log on, log off and
    // the baud rate; 6, 9, 11, 13) need an open session as their parameter,
    // else -7. Legacy frames carry no session and are exempt.
    bool requireSession = true;
    uint32_t clockSeconds = 0;  // unit clock, seconds since 2000-01-01 UTC; 0 = from PC
    uint8_t timeZone = 1;
    bool manualMode = false;
    int serialBaud = 9600;  // the rate the unit's COM1 runs at first
    // An older unit whose firmware also answers the packet form.
    bool olderAnswersPackets = false;
    Identity identity;
    int modemGuardMs = 200;      // silence around "+++"
    int modemDialDelayMs = 100;  // from ATD to its result
    // Packet-form log records framed as SOH text ACK, as some firmware sends them.
    bool frameLogRecords = false;
    // A good CAP message is answered "not ready" until this long after its
    // first copy arrived; below 0: never taken.
    int capPendingMs = 0;
    // The GPI board: without it the board query fails.
    bool gpiPresent = true;
    std::string gpiVersion = "2.10";
    int gpiInputs = 9;  // the four inputs as bits, 0-15
};

}  // namespace tempesta::sim
