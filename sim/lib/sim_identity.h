#pragma once
// Who the unit says it is and what time it keeps: the probe, the identity
// and version queries (the network board's too), the clock, the mode and
// the EAN test message.
#include "sim_dispatch.h"

#include <QElapsedTimer>
#include <array>
#include <functional>

namespace tempesta::sim::detail {

// The application version the unit reports, its generation's when unset.
uint32_t ApplicationVersion(const Options& opt);
bool HasNetworkBoard(const Options& opt);

class IdentityClock final : public Feature {
public:
    // `commandPort` is the TCP command port when it listens, else 0.
    IdentityClock(Options& options, std::function<quint16()> commandPort);

    void addRows(HandlerTable& table) override;

    uint32_t now() const;
    void setClock(uint32_t seconds);
    bool eanArmed() const { return eanArmed_; }
    void setEanArmed(bool armed) { eanArmed_ = armed; }

private:
    std::array<uint8_t, 6> mac() const;
    std::vector<uint8_t> identity() const;
    std::vector<uint8_t> shortIdentity() const;

    Options& opt_;
    std::function<quint16()> commandPort_;
    uint32_t clockBase_ = 0;
    QElapsedTimer clockRunning_;
    bool eanArmed_ = false;
};

}  // namespace tempesta::sim::detail
