#pragma once
// The unit's audio, test, GPI, debug, CAP and network-board audio commands:
// what each one did to the unit, kept where a test can read it, and the
// answers the tool gets back. Its rows say which of them need a session;
// the check itself, the fault knobs and the request log stay with SimUnit.
#include "sim_alerts.h"
#include "sim_dispatch.h"

#include <QByteArray>
#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace tempesta::sim {

// One CAP message as the unit stored it.
struct CapMessage {
    uint32_t identifier = 0;  // the message's time stamp
    uint32_t englishAudioBytes = 0;
    uint32_t spanishAudioBytes = 0;
    bool mustCarry = false;
    std::string callLetters;
    std::string header;
    std::string english;
    std::string spanish;
};

// One connection to the audio port, in the order the connections came.
struct PortStream {
    int connection = 0;          // 1 for the first connection since start
    std::vector<uint8_t> bytes;  // what arrived, up to kPortStreamKeptBytes
    int64_t received = 0;        // everything that arrived, kept or not
};

// More than one long alert's audio, yet bounded when a sender never stops.
inline constexpr size_t kPortStreamKeptBytes = 4 * 1024 * 1024;

struct AlertControlState {
    // --- tones: one output, so a new tone replaces the one playing ----------
    std::string tone;  // "853", "960", "fsk1562", "fsk2083", "preamble", "attention"; "" none
    int toneStarts = 0;
    int toneStops = 0;

    // --- playback and record ----------------------------------------------
    int playbackSection = 0;  // 0: not playing
    int playbackStarts = 0;
    int playbackStops = 0;
    int armedSection = 0;      // 0: record not pressed
    int recordingSection = 0;  // 0: not recording
    int recordingSource = 0;   // 12 microphone, 1-6 channel
    int recordStarts = 0;
    int recordStops = 0;

    // --- utilities tests --------------------------------------------------
    int audioTestItem = 0;  // 1-4; 0: not running
    uint16_t audioTestMask = 0;
    int audioTestStarts = 0;
    int audioTestStops = 0;
    int cgMode = 0;  // 1 alignment page, 2 caption, 3 crawl; 0: not running
    bool cgInternalOnly = false;
    bool cgAttentionTone = false;
    uint16_t cgMask = 0;
    std::string cgText;
    int cgTestStarts = 0;
    int cgTestStops = 0;
    bool testRunning() const { return audioTestItem != 0 || cgMode != 0; }

    int previews = 0;  // alert audio previews

    // The station message test: the record it was shown with.
    std::vector<uint8_t> lastStationMessageTest;
    int stationMessageTests = 0;

    // --- GPI board (payloads with their packet padding) ---------------------
    int gpiQueries = 0;
    int lastGpiQuery = 0;  // 60-64
    std::vector<uint8_t> lastGpiCommand;
    int gpiCommands = 0;
    std::vector<uint8_t> lastGpiBootLoaderCommand;
    int gpiBootLoaderCommands = 0;

    // --- debug page -------------------------------------------------------
    int bootLoaderEntries = 0;
    int audioFlashInits = 0;  // raw or not
    bool lastAudioFlashInitRaw = false;
    int badBlocksForced = 0;
    int badBlocksRestored = 0;
    int configInits = 0;
    std::optional<uint32_t> clockCorrection;
    int clockCorrections = 0;
    int weeklyTests = 0;
    std::vector<uint8_t> fileWrapPayload;  // padding kept
    int fileWrapTests = 0;

    // --- CAP --------------------------------------------------------------
    int capUploads = 0;  // every upload carried out, good or not
    int capRejects = 0;
    std::string capRejectReason;    // why the last upload was refused; "" after a good one
    std::optional<CapMessage> cap;  // the message stored last
    // When each good message was first seen (a clock stamp), by identifier.
    std::map<uint32_t, uint32_t> capFirstSeen;
    int capStarts = 0;
    std::optional<uint32_t> capStartedIdentifier;

    // --- port stream and network board audio ------------------------------
    int streamKind = 0;  // 1-3; 0: not asked yet
    std::vector<PortStream> portStreams;
    bool boardRecording = false;
    int boardRecordStarts = 0;
    int boardRecordStops = 0;
    std::vector<uint8_t> boardAudio;  // the audio blocks back to back, padding kept
    int boardAudioBlocks = 0;
    std::optional<uint32_t> boardAudioPlayValue;
    int boardAudioPlays = 0;
};

class AlertControls final : public detail::Feature {
public:
    struct Answer {
        int32_t status = 1;
        std::vector<uint8_t> payload;
    };

    // `alerts` names the audio sections the file info reports.
    AlertControls(const Options& options, const AlertState& alerts) : options_(options), alerts_(alerts) {}

    void addRows(detail::HandlerTable& table) override;

    // The configuration initialisation's confirmation, the one form of the
    // commit an operator sends without a logon.
    static bool isInitConfirmation(std::span<const uint8_t> payload);

    // A new connection on the audio port; returns its connection number.
    int streamOpened();
    void streamReceived(int connection, const QByteArray& bytes);

    AlertControlState& state() { return state_; }

private:
    // The answer to a request this class carries out; nothing for a request
    // that is someone else's (the configuration commit in its usual forms).
    std::optional<Answer> handle(uint32_t command, std::span<const uint8_t> payload);
    Answer cap(std::span<const uint8_t> p, const Options& options);
    Answer gpiQuery(std::span<const uint8_t> p, const Options& options);

    const Options& options_;
    const AlertState& alerts_;
    AlertControlState state_;
    int connections_ = 0;
};

}  // namespace tempesta::sim
