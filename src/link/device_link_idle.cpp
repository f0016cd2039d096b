// DeviceLink: the idle timer that closes an unused TCP or MODEM link.
#include "link/device_link.h"

#include "common/clock.h"

namespace tempesta::link {

// ---------------------------------------------------------------------------
// Idle timer

void DeviceLink::setIdleTiming(int tickMs, uint32_t idleLimitMs)
{
    idleTimer_.setInterval(tickMs);
    idleLimitMs_ = idleLimitMs;
}

void DeviceLink::tmrGUITimer()
{
    if (idleStamp_ == 0)
        return;
    if (kind_ == LinkKind::Tcp && connected_ && clock::elapsedMs(idleStamp_) < idleLimitMs_)
        return;
    if (kind_ == LinkKind::Tcp || kind_ == LinkKind::Modem)
        click_disconnect();
    idleStamp_ = 0;
    idleTimer_.stop();
}

}  // namespace tempesta::link
