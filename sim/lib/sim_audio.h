#pragma once
// The audio sections: uploads into sections 1-4 (a start, data blocks at
// their offsets, an end block) and the audio switch.
#include "sim_alerts.h"

namespace tempesta::sim::detail {

class AudioCommands final : public Feature {
public:
    explicit AudioCommands(AlertState& state) : s_(state) {}
    void addRows(HandlerTable& table) override;

private:
    AlertState& s_;
};

}  // namespace tempesta::sim::detail
