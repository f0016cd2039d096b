#pragma once
// Log on, log off and the line's rate: the unit's sessions, which commands
// need one, and what becomes of a session when its connection closes.
#include "sim_dispatch.h"

#include <vector>

namespace tempesta::sim::detail {

// Whether the command's group holds commands that change the unit; the rows
// of a command may say otherwise (see Session).
bool GroupNeedsSession(uint32_t command);

class Sessions final : public Feature {
public:
    explicit Sessions(Options& options) : opt_(options) {}

    void addRows(HandlerTable& table) override;

    bool isOpen(uint32_t number) const;
    int open() const { return int(open_.size()); }
    int dropped() const { return dropped_; }
    // As a reboot or the boot loader leaves them: none (not counted as dropped).
    void endAll() { open_.clear(); }
    void channelClosed(const Channel* channel);

private:
    int32_t logon(const Call& call);

    struct OpenSession {
        uint32_t number;
        const Channel* channel;  // where it was opened; only compared, never followed
    };
    Options& opt_;
    std::vector<OpenSession> open_;
    int dropped_ = 0;
    uint32_t next_ = 1000;
};

}  // namespace tempesta::sim::detail
