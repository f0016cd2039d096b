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
#include "sim_alerts.h"
#include "sim_board_ftp.h"
#include "sim_config_store.h"
#include "sim_event_log.h"
#include "sim_options.h"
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

class BootLoader;
class BoardMemory;

// One request the unit took in (a frame it could read), in arrival order.
struct ReceivedRequest {
    int exchange = 0;
    Link link = Link::Tcp;
    bool legacy = false;
    uint32_t command = 0;
    uint32_t parameter = 0;
    std::vector<uint8_t> payload;   // unscrambled, padding kept (packet form)
    std::optional<int32_t> status;  // what the answer carried; unset: no answer
    size_t replyBytes = 0;          // the answer's payload bytes (before padding)
    // Legacy: the text between SOH and EOT, or a boot loader's record line
    // or ESC as it came.
    std::string text;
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

    // The network board's FTP server. Starts it: 127.0.0.1, a free port, the
    // factory account (ftp.user, ftp.password). Options::boardFtp starts it
    // with the unit. Only a unit with a network board has one; the server
    // ends with the unit. True when it runs.
    bool startBoardFtp(QString* error = nullptr);
    quint16 boardFtpPort() const;      // 0: not running
    qint64 boardFtpProcessId() const;  // the server's process, 0: not running
    QString boardFtpRoot() const;      // the folder it serves; empty: not running
    const std::vector<BoardUpload>& boardUploads() const;
    // Images installed so far (each also emits boardInstalled).
    int boardInstalls() const;
    // The board restarts after an install: the command port drops connections.
    bool boardRestarting() const;

    // The configuration store: what the program commands write and the
    // configuration queries answer. Empty at construction (queries then fail); loadDefaultConfiguration()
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
