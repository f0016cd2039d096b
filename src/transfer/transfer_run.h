#pragma once
// What retrieving and programming a configuration share: the run's state
// (session, flags, abort, progress), the exchange of one step's command with
// the step's attempts, time limit and least status, the failure report, and
// the runner that walks a table of steps.
//
// A step is one row: its name, its command and parameter rule, its failure
// texts and what a failure does to the run, and the body that builds the
// payloads or decodes the replies (paging included). The runner gives each
// retrieve body a scratch copy of the configuration and copies the step's
// sections in only when the body succeeds, so a failed step never leaves a
// half-read section behind.
#include "config/sections.h"
#include "link/device_link.h"

#include <QByteArray>
#include <QString>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

namespace tempesta::transfer {

// What the packet header's parameter carries.
enum class Param : uint8_t { Session, Zero };

// What a failed step does beyond showing its message.
enum class OnFailure : uint8_t {
    Abort,       // message, then the run's remaining steps are skipped
    ReportOnly,  // message, the run goes on
    Silent,      // neither
};

struct StepResult {
    std::string step;
    // Warned: the step failed in a way the run reports and goes past (its
    // message was shown, the run went on); it does not make the run fail.
    enum class Outcome { Done, Failed, Skipped, Warned } outcome = Outcome::Skipped;
};

// A failure the run reported and went past.
struct StepWarning {
    std::string step;
    QString message;
};

class TransferRun;

struct StepRow {
    const char* name;         // short name for reports ("system", "counties", ...)
    link::CommandId command;  // the command the body sends by default
    Param param = Param::Session;
    bool scrambled = false;
    int extraAttempts = 1;
    int timeLimitMs = 0;  // 0: the link's default
    int32_t leastStatus = 1;
    const char* fallback = "";  // shown when the status has no text of its own
    const char* caption = "";
    OnFailure onFailure = OnFailure::Abort;
    std::vector<config::Section> sections;  // what the step fills or sends
    // Returns true on success. Retrieve bodies work on run.work().
    std::function<bool(TransferRun&, const StepRow&)> body;
};

// Pages of at most `perPage` entries covering `total` (at least one page,
// possibly empty, when `alwaysOne`).
std::vector<std::pair<size_t, size_t>> Pages(size_t total, size_t perPage, bool alwaysOne = false);

class TransferRun {
public:
    TransferRun(link::DeviceLink& link, config::ConfigImage& image);

    link::DeviceLink& link() { return link_; }
    link::OperatorHost& host() { return link_.host(); }
    config::ConfigImage& image() { return image_; }
    // The scratch copy a retrieve body decodes into.
    config::ConfigImage& work() { return work_; }

    bool current = true;  // application version above 6.95
    bool networkBoard = false;
    int32_t session = 0;  // 0: none (older units)
    bool abort = false;
    bool linkLost = false;     // the connection dropped: no step may follow
    bool debugMode = false;    // the tool's debug mode (no SCTE-18 closing command)
    int boardSettleMs = 1000;  // program: the pause before the board's sections
    // Retrieve runs copy into the image and mark sections changed; a run
    // into a scratch image for backup, verify or diff does the same.
    bool retrieving = true;
    // Told each section a retrieve step has just put into the image, so the
    // window shows it while the rest is still being read.
    std::function<void(config::Section)> sectionRead;
    // A run inside another (backup, read-back): messages are kept, not shown,
    // and the wait window's progress is left alone.
    bool quiet = false;
    // A read that must show what the unit answers, not what a retrieve makes
    // of it: the site keeps no name of its own in the system section.
    bool asAnswered = false;
    // The operator pressed ABORT (as against a failed step, which also sets
    // `abort`): the step it interrupted shows no failure box.
    bool userAborted = false;

    // One exchange for `row`: its command (or `command`), parameter rule,
    // scrambling, attempts, limit and least status. Empty: failure.
    std::vector<uint8_t> exchange(const StepRow& row, std::span<const uint8_t> payload = {},
                                  std::optional<link::CommandId> command = std::nullopt);
    // The same with bytes held in a QByteArray.
    std::vector<uint8_t> exchange(const StepRow& row, const QByteArray& payload,
                                  std::optional<link::CommandId> command = std::nullopt);

    // The failure message of `row`: the last status's text, else its fallback.
    void report(const StepRow& row);
    // The same for a failure the run goes past: reported and kept as a warning.
    void warn(const StepRow& row);

    // Progress of the wait window.
    void showProgress(int maximum);
    void advance();
    void toEnd();
    int position() const { return position_; }
    int maximum() const { return maximum_; }
    // ABORT pressed since the last look: the run stops as after a failure.
    bool abortPressed();

    // Runs the rows in order, each skipped once the abort flag is set.
    void runSteps(const std::vector<const StepRow*>& rows);
    bool runStep(const StepRow& row);
    bool linkDropped() const;
    const std::vector<StepResult>& results() const { return results_; }
    std::vector<StepResult>& results() { return results_; }
    // Every step done or only warned about, and no abort.
    bool allDone() const;
    const std::vector<StepWarning>& warnings() const { return warnings_; }
    // Steps done (warned ones included) of those run so far.
    size_t stepsDone() const;
    // Messages shown, in order (the command line prints the first failure).
    const std::vector<QString>& messages() const { return messages_; }
    void say(const QString& caption, const QString& text, link::OperatorHost::Icon icon);

private:
    link::DeviceLink& link_;
    config::ConfigImage& image_;
    config::ConfigImage work_;
    std::vector<StepResult> results_;
    std::vector<QString> messages_;
    std::vector<StepWarning> warnings_;
    int maximum_ = 0;
    int position_ = 0;
};

// A range read or page payload of network board sections: the 8-byte head
// (big-endian length and byte offset) the board uses for both.
QByteArray RangeRequest(size_t entryBytes, size_t first, size_t n);
// A reply that may or may not carry a range head in front of `bodyBytes`.
QByteArray WithoutRangeHead(const std::vector<uint8_t>& reply, size_t bodyBytes);
QByteArray Bytes(const std::vector<uint8_t>& v);

}  // namespace tempesta::transfer
