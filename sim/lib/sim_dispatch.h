#pragma once
// Who answers a request: one table keyed by command id that the unit's
// features fill with their rows. The unit keeps what applies to every
// request (link refusals, the boot loader taking over, the session check,
// the fault knobs, canned answers) and asks the table for the rest.
#include "sim_options.h"

#include "link/coms.h"

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace tempesta::sim::detail {

class Channel;

// Statuses the unit answers with.
namespace status {
inline constexpr int32_t kProcessingError = -1;
inline constexpr int32_t kPayloadError = -2;
inline constexpr int32_t kPasswordError = -6;
inline constexpr int32_t kUserPermissionError = -7;
inline constexpr int32_t kInterfaceCommandError = -8;
inline constexpr int32_t kNoSessionsLeft = -10;
inline constexpr int32_t kInterfaceUserError = -11;
inline constexpr int32_t kDone = 1;
}  // namespace status

// A request as the unit read it, in either form.
struct Request {
    bool legacy = false;
    bool wellFormed = true;
    bool scrambled = false;
    bool raw = false;  // a boot loader's line that came outside any frame
    uint32_t command = 0;
    uint32_t sequence = 0;
    uint32_t parameter = 0;
    std::vector<uint8_t> payload;
    std::string text;  // legacy
};

// What the unit answers, and what it does once the answer is on the line.
struct Outcome {
    int32_t status = status::kProcessingError;
    std::vector<uint8_t> payload;
    std::function<void()> afterSent;
    bool plainText = false;   // legacy: the payload as it is, then ACK
    bool closeAfter = false;  // the connection closes behind the answer
};

Outcome Answer(int32_t status, std::vector<uint8_t> payload = {});

// One request on its way to a row.
struct Call {
    const Request& request;
    const Channel& channel;
    Link link;

    uint32_t command() const { return request.command; }
    std::span<const uint8_t> payload() const { return request.payload; }
};

// Whether a row's command needs an open session, beyond what its group says.
enum class Session { ByGroup, NotNeeded, Needed };

struct Row {
    using Handle = std::function<std::optional<Outcome>(const Call&)>;
    using Predicate = std::function<bool(const Call&)>;

    Row(Handle h) : handle(std::move(h)) {}
    Row& afterCanned()
    {
        yieldsToCanned = true;
        return *this;
    }
    Row& withSession(Session rule)
    {
        session = rule;
        return *this;
    }
    Row& withoutSessionWhen(Predicate p)
    {
        freeWhen = std::move(p);
        return *this;
    }

    // Nothing: not this row's request after all; the next row is asked.
    Handle handle;
    // A canned answer set up for the command goes before this row.
    bool yieldsToCanned = false;
    Session session = Session::ByGroup;
    // A request this row takes without a session, whatever `session` says.
    Predicate freeWhen;
};

class HandlerTable {
public:
    void add(link::CommandId command, Row row);
    // Every command of the group, after the rows of the command itself.
    void addGroup(uint8_t group, Row row);

    // The command's own rows, then its group's, each in the order added.
    std::vector<const Row*> rowsFor(uint32_t command) const;

private:
    std::map<uint32_t, std::vector<Row>> byCommand_;
    std::map<uint8_t, std::vector<Row>> byGroup_;
};

// One feature of the unit: the rows it answers.
class Feature {
public:
    virtual ~Feature() = default;
    virtual void addRows(HandlerTable& table) = 0;
};

uint8_t GroupOf(uint32_t command);

}  // namespace tempesta::sim::detail
