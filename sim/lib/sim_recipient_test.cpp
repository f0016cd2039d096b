#include "sim_recipient_test.h"

#include "common/bytes.h"
#include "link/coms.h"

#include <algorithm>

namespace tempesta::sim {

namespace {

constexpr int32_t kDone = 1;
constexpr int32_t kPayloadError = -2;
constexpr uint32_t kOutputsOn = 255;
// Overlay device, SCTE-18 device, middleware server, DCM splicer, EAC/Evertz.
constexpr uint32_t kKinds[] = {3, 5, 6, 8, 2};

bool addressGiven(const uint8_t (&a)[4])
{
    const bool none = std::all_of(a, a + 4, [](uint8_t b) { return b == 0; });
    const bool all = std::all_of(a, a + 4, [](uint8_t b) { return b == 0xFF; });
    return !none && !all;
}

}  // namespace

std::optional<int32_t> HandleRecipientTest(uint32_t command, std::span<const uint8_t> p, RecipientTestState& state)
{
    namespace cmd = link::cmd;
    if (command != cmd::kIpSwitchTest.value && command != cmd::kRecipientTest.value)
        return std::nullopt;
    RecipientTest t;
    t.command = command;
    bool readable = false;
    if (command == cmd::kIpSwitchTest.value) {
        if (p.size() >= 8) {
            std::copy_n(p.begin(), 4, t.address);
            t.outputs = bytes::be32(p, 4);
            readable = addressGiven(t.address) && (t.outputs == 0 || t.outputs == kOutputsOn);
        }
    } else if (p.size() >= 16) {
        t.kind = bytes::be32(p, 0);
        std::copy_n(p.begin() + 4, 4, t.address);
        t.port = bytes::be32(p, 8);
        t.location = bytes::be32(p, 12);
        readable = addressGiven(t.address) && t.port >= 1 && t.port <= 65535 &&
                   std::find(std::begin(kKinds), std::end(kKinds), t.kind) != std::end(kKinds);
    }
    if (!readable) {
        ++state.refused;
        return kPayloadError;
    }
    state.taken.push_back(t);
    return kDone;
}

void detail::RecipientTestCommands::addRows(HandlerTable& table)
{
    for (const link::CommandId command : {link::cmd::kIpSwitchTest, link::cmd::kRecipientTest})
        table.add(command, Row([this](const Call& c) -> std::optional<Outcome> {
                      const auto tested = HandleRecipientTest(c.command(), c.payload(), state_);
                      if (!tested)
                          return std::nullopt;
                      return Answer(*tested);
                  }));
}

}  // namespace tempesta::sim
