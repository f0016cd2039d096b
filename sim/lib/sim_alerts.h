#pragma once
// The encoder's commands: send a header, abort, trigger, reset. What they
// did is kept in AlertState, with the audio sections the uploads fill
// (sim_audio.h).
#include "sim_dispatch.h"

#include <map>
#include <string>
#include <vector>

namespace tempesta::sim {

// What the alert controls did to the unit.
struct AlertState {
    std::string lastEncoded;  // the last header (or "NNNN") the encoder was given
    int encodes = 0;
    int aborts = 0;
    int triggers = 0;
    int resets = 0;
    int audioSwitch = -1;  // the last audio switch value (-1: none yet)
    // Audio sections 1-4 as uploaded, assembled by offset.
    std::map<int, std::vector<uint8_t>> audio;
    int uploadSection = 0;  // the section an upload is filling (0: none)
    int uploadBlocks = 0;   // data blocks taken
    int uploadEnds = 0;     // end blocks taken
};

namespace detail {

class AlertCommands final : public Feature {
public:
    explicit AlertCommands(AlertState& state) : s_(state) {}
    void addRows(HandlerTable& table) override;

private:
    AlertState& s_;
};

}  // namespace detail

}  // namespace tempesta::sim
