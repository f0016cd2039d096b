#pragma once
// Between the application and its boot loader: the request that hands over,
// the boot loader taking every request while it runs, and the restart that
// reads the versions back from the image heads.
#include "sim_alert_controls.h"
#include "sim_boot_loader.h"
#include "sim_dispatch.h"
#include "sim_sessions.h"

#include <functional>

namespace tempesta::sim::detail {

class BootLoaderBridge final : public Feature {
public:
    // `dropConnections` closes the unit's TCP connections, as a restart does.
    BootLoaderBridge(Options& options, Sessions& sessions, AlertControlState& controls,
                     std::function<void()> dropConnections);

    void addRows(HandlerTable& table) override;

    BootLoader& bootLoader() { return boot_; }
    bool running() const { return boot_.running(); }
    // A request while the boot loader runs.
    Outcome answer(const Request& r, Link link);
    void restart();

private:
    void enterBootLoader();

    Options& opt_;
    Sessions& sessions_;
    AlertControlState& controls_;
    std::function<void()> dropConnections_;
    BootLoader boot_;
    int applicationBaud_;  // the rate COM1 comes back at after a restart
};

}  // namespace tempesta::sim::detail
