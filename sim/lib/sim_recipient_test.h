#pragma once
// The unit's recipient tests: the IP switch test (0x000B0001) and the test
// of an overlay device, EAC/Evertz/DCM server or SCTE-18 device
// (0x000B0002). The unit would send a test to the recipient; here each test
// is only kept, decoded, for a test to read. The session check and the fault
// knobs stay with SimUnit.
#include "sim_dispatch.h"

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace tempesta::sim {

struct RecipientTest {
    uint32_t command = 0;
    uint32_t kind = 0;        // recipient test only
    uint8_t address[4] = {};  // in dotted order
    uint32_t port = 0;        // recipient test only
    uint32_t location = 0;    // recipient test only
    uint32_t outputs = 0;     // IP switch test only: 255 on, 0 off
};

struct RecipientTestState {
    std::vector<RecipientTest> taken;  // the tests carried out, in order
    int refused = 0;                   // payloads the unit could not read
};

// The status of a recipient test request, or nothing when `command` is not
// one. A payload the unit cannot read gives -2 and is not kept.
std::optional<int32_t> HandleRecipientTest(uint32_t command, std::span<const uint8_t> payload,
                                           RecipientTestState& state);

namespace detail {

class RecipientTestCommands final : public Feature {
public:
    explicit RecipientTestCommands(RecipientTestState& state) : state_(state) {}
    void addRows(HandlerTable& table) override;

private:
    RecipientTestState& state_;
};

}  // namespace detail

}  // namespace tempesta::sim
