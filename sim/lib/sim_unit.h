#pragma once
// The simulated unit: speaks the unit's command protocol (packet form and
// legacy text form) over TCP, over a serial pseudo-terminal and behind a
// simulated Hayes modem, with knobs that make it misbehave on purpose.
// Built from the wire protocol alone; it shares only the byte-level codecs
// (link/coms.h) and the factory tables with the tool.
//
// Runs in the caller's thread, driven by the Qt event loop (sockets and
// QSocketNotifiers), so a test can host it beside the code under test as
// long as that code waits by pumping events.
#include "sim_alert_controls.h"
#include "sim_config_store.h"
#include "sim_event_log.h"
#include "sim_recipient_test.h"

#include <QByteArray>
#include <QHostAddress>
#include <QObject>
#include <QString>
#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace tempesta::sim {

enum class Generation {
    Current,   // packet form, 60-byte identity, a network board
    Older,     // legacy text form only, short identity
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
    std::optional<uint32_t> onlyCommand;     // limit the knobs to this command id
    std::optional<int> onlyExchange;         // ... or to this request number
    bool noReply = false;
    std::vector<uint8_t> garbageBefore;      // sent before the reply
    std::vector<uint8_t> garbageAfter;       // sent after the reply (between replies)
    bool wrongSequenceFirst = false;         // a reply with another sequence, then the right one
    bool splitBytes = false;                 // reply sent one byte at a time
    int splitDelayMs = 0;                    //   with this delay between bytes
    std::optional<int32_t> forcedStatus;     // reply status replaced (-3, -6, -10, 0 ...)
    std::optional<qint64> dropAfterBytes;    // close the connection after this many bytes sent
    std::optional<size_t> payloadBytes;      // the answer carries at most this much of its payload
    bool legacyOnly = false;                 // ignore packet-form requests
    int bytesPerSecond = 0;                  // link-rate limit, 0 = unlimited
};

// What the identity queries report. Version words are major * 65536 + minor.
struct Identity {
    uint32_t bootLoaderVersion = 0x00030002;
    uint32_t dspVersion = 0x00010005;
    uint32_t applicationVersion = 0;          // 0: 0x00080005 (Current) or 0x0006005A (Older)
    uint32_t locationTableVersion = 0x00080001;
    uint32_t uniqueId = 0x1A2B3C4D;
    uint32_t optionsWord = 0;
    uint8_t type = 4;                         // Tempesta encoder/decoder
    uint8_t expansionBoard = 2;               // network board present
    uint32_t networkBoardVersion = 0x00030005;
    std::array<uint8_t, 4> networkBoardIp{127, 0, 0, 1};   // first dotted octet first
    uint32_t networkBoardTcpPort = 0;         // 0: the TCP command port (59911 when not listening)
    std::optional<std::array<uint8_t, 6>> mac; // unset: the maker's OUI, then 12 34 56
    uint16_t modelCode = 0x4243;
};

struct Options {
    Generation generation = Generation::Current;
    std::vector<std::string> passwords{"1234"};   // accepted logon passwords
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
    uint32_t clockSeconds = 0;               // unit clock, seconds since 2000-01-01 UTC; 0 = from PC
    uint8_t timeZone = 1;
    bool manualMode = false;
    int serialBaud = 9600;                   // the rate the unit's COM1 runs at first
    // An older unit whose firmware also answers the packet form.
    bool olderAnswersPackets = false;
    Identity identity;
    int modemGuardMs = 200;                  // silence around "+++"
    int modemDialDelayMs = 100;              // from ATD to its result
    // Packet-form log records framed as SOH text ACK, as some firmware sends them.
    bool frameLogRecords = false;
    // A good CAP message is answered "not ready" until this long after its
    // first copy arrived; below 0: never taken.
    int capPendingMs = 0;
    // The GPI board: without it the board query fails.
    bool gpiPresent = true;
    std::string gpiVersion = "2.10";
    int gpiInputs = 9;                       // the four inputs as bits, 0-15
    // --- boot loader ---
    // The application restarts into its boot loader when asked (0x00010001,
    // SOH "AUR+|BTLDR|" EOT); off, the request is only counted.
    bool enterBootLoaderOnRequest = true;
    // Its serial texts: 0 "E01.02 or earlier", 1 "V01.00-V01.03", 2 "V02.00 or later".
    int bootLoaderGeneration = 2;
    int bootLoaderBaud = 9600;               // its serial rate, whatever the application's
    std::string bootLoaderVersionText;       // "": "V" major "." minor of identity.bootLoaderVersion
    // Off: the flash ships without the application, so the unit starts (and
    // stays) in its boot loader until one is programmed.
    bool applicationInFlash = true;
    // --- end boot loader ---
    // --- network board FTP ---
    // The board's FTP server, started with the unit (see startBoardFtp). An
    // image the board can use is installed `boardInstallMs` after its upload
    // completed; the board then restarts, and for `boardRestartMs` the TCP
    // command port closes its connections and drops new ones.
    bool boardFtp = false;
    int boardInstallMs = 3000;
    int boardRestartMs = 2000;
    // --- end network board FTP ---
};

// One request the unit took in (a frame it could read), in arrival order.
class BootLoader;
class BoardMemory;

struct ReceivedRequest {
    int exchange = 0;
    Link link = Link::Tcp;
    bool legacy = false;
    uint32_t command = 0;
    uint32_t parameter = 0;
    std::vector<uint8_t> payload;            // unscrambled, padding kept (packet form)
    std::optional<int32_t> status;           // what the answer carried; unset: no answer
    size_t replyBytes = 0;                   // the answer's payload bytes (before padding)
    // Legacy: the text between SOH and EOT, or a boot loader's record line
    // or ESC as it came.
    std::string text;
};

// A file uploaded to the network board's FTP server, in arrival order.
struct BoardUpload {
    QString name;                      // its path below the server's folder ("image.bin")
    QByteArray bytes;
    // The version its image names (see BoardImageVersion); unset: nothing
    // the board can use, so it is never installed.
    std::optional<uint32_t> version;
    bool installed = false;            // set once the install took place
};

// What the alert controls did to the unit.
struct AlertState {
    std::string lastEncoded;   // the last header (or "NNNN") the encoder was given
    int encodes = 0;
    int aborts = 0;
    int triggers = 0;
    int resets = 0;
    int audioSwitch = -1;      // the last audio switch value (-1: none yet)
    // Audio sections 1-4 as uploaded, assembled by offset.
    std::map<int, std::vector<uint8_t>> audio;
    int uploadSection = 0;     // the section an upload is filling (0: none)
    int uploadBlocks = 0;      // data blocks taken
    int uploadEnds = 0;        // end blocks taken
};

class SimUnit : public QObject {
    Q_OBJECT
public:
    explicit SimUnit(Options options = {}, QObject* parent = nullptr);
    ~SimUnit() override;

    // TCP command port (0 = any free port) and the audio port beside it.
    bool listenTcp(const QHostAddress& address = QHostAddress::LocalHost, quint16 port = 0);
    quint16 tcpPort() const;
    quint16 audioPort() const;
    // Bytes received on the audio port so far (all connections); each
    // connection's bytes are also kept apart in alertControls().portStreams.
    qint64 audioBytesReceived() const;

    // A pseudo-terminal pair made by the unit; the returned path is the
    // device the tool opens as its serial port. Empty on failure.
    QString openSerialPty();
    // The same, with a Hayes modem in front of the unit.
    QString openModemPty();
    QString serialPtyPath() const;
    QString modemPtyPath() const;

    // The primary fault rule, and further rules (all matching rules apply).
    Faults& faults();
    std::vector<Faults>& faultRules();
    // Live state: the mode, time zone and COM1 rate follow the commands.
    Options& options();

    // Unit state as the tool can change it.
    bool manualMode() const;
    bool eanTestArmed() const;
    // As a reboot leaves it: the EAN test message disarmed.
    void setEanTestArmed(bool armed);
    uint32_t clockSeconds() const;
    void setClockSeconds(uint32_t seconds);
    int openSessions() const;
    // Sessions freed because their TCP connection closed without a log off.
    int sessionsDroppedWithConnection() const;
    // Ends every session, as a reboot does (not counted as dropped).
    void endAllSessions();
    int requestsReceived() const;
    int serialBaud() const;
    // Bytes that reached the serial line at a rate other than the unit's.
    qint64 bytesIgnoredAtWrongRate() const;
    const std::vector<ReceivedRequest>& requestLog() const;
    void clearRequestLog();
    // The event log: entries and records the log queries answer, erased by
    // the erase command.
    EventLogModel& eventLog();
    AlertState& alertState();
    // The recipient tests the unit carried out (IP switch and recipient tests).
    RecipientTestState& recipientTests();
    // What the audio, test, GPI, debug, CAP and network-board audio commands did.
    AlertControlState& alertControls();
    // The flash, what the boot loader did to it and whether it runs now.
    BootLoader& bootLoader();
    // What the network board's memory dump (0x000C0005) reads; the main
    // board's dump (0x00030010) reads the boot loader's flash.
    BoardMemory& boardMemory();
    // A restart as the boot loader's reset makes it: TCP connections closed,
    // sessions ended, versions read from the image heads, the application
    // started when its image has a valid head (else the boot loader again).
    void restart();
    // Configuration sections as the unit would answer them, by query command.
    // An entry here answers its query before the configuration store does.
    std::map<uint32_t, std::vector<uint8_t>>& sections();

    // --- network board FTP ---------------------------------------------------
    // Starts the board's FTP server: 127.0.0.1, a free port, the factory
    // account (ftp.user, ftp.password). Options::boardFtp starts it with the
    // unit. Only a unit with a network board has one; the server ends with
    // the unit. True when it runs.
    bool startBoardFtp(QString* error = nullptr);
    quint16 boardFtpPort() const;            // 0: not running
    qint64 boardFtpProcessId() const;        // the server's process, 0: not running
    QString boardFtpRoot() const;            // the folder it serves; empty: not running
    const std::vector<BoardUpload>& boardUploads() const;
    // Images installed so far (each also emits boardInstalled).
    int boardInstalls() const;
    // The board restarts after an install: the command port drops connections.
    bool boardRestarting() const;
    // --- end network board FTP -----------------------------------------------

    // --- configuration store ---------------------------------------------------
    // What the program commands write and the configuration queries answer.
    // Empty at construction (queries then fail); loadDefaultConfiguration()
    // fills in the demo unit's configuration for the unit's generation.
    ConfigStore& configStore();
    bool loadDefaultConfiguration(QString* error = nullptr);
    // The store as a state file (see ConfigStore::toJson), for the unit's
    // generation. loadState leaves the store as it was on failure.
    bool saveState(const QString& path, QString* error = nullptr) const;
    bool loadState(const QString& path, QString* error = nullptr);
    // Writes the state file after every request that changed the store
    // (empty path: no longer).
    void setAutoSaveState(const QString& path);
    // --- end configuration store -----------------------------------------------

    // Modem knobs: what ATDT answers ("CONNECT 57600", "BUSY", "NO CARRIER",
    // "NO DIALTONE") from now on.
    void setDialResult(const QString& result);
    bool modemCallActive() const;
    QString lastDialledNumber() const;
    // Text from the unit's local terminal, sent unsolicited on the serial
    // line and on a connected modem call (the tool captures it). With the
    // marker, SOH "EAS LTERM ON" EOT goes first; the text is sent as given,
    // so end it with a terminator (EOT) when the capture should close.
    void sendLocalTerminalText(const QByteArray& text, bool withMarker = true);

signals:
    void requestHandled(quint32 command, int exchangeNumber);
    // An uploaded image was installed: the network board runs `version` now
    // and has begun its restart.
    void boardInstalled(quint32 version);

private:
    void syncAudioPortIntoSettings();
    struct Impl;
    std::unique_ptr<Impl> d;
};

}  // namespace tempesta::sim
