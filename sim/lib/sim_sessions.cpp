#include "sim_sessions.h"

#include "common/bytes.h"
#include "common/factory.h"

#include <algorithm>
#include <string>

namespace tempesta::sim::detail {

namespace {

namespace cmd = link::cmd;

constexpr uint8_t kBaudCode38400 = 7;

bool LinkAllowed(const Options& opt, Link link)
{
    switch (link) {
    case Link::Tcp:
        return opt.tcpAllowed;
    case Link::Serial:
        return opt.serialAllowed;
    case Link::Modem:
        return opt.modemAllowed;
    }
    return false;
}

}  // namespace

bool GroupNeedsSession(uint32_t command)
{
    switch (GroupOf(command)) {
    case 1:
    case 2:
    case 3:
    case 4:
    case 6:
    case 9:
    case 11:
    case 13:
        return true;
    default:
        return false;
    }
}

void Sessions::addRows(HandlerTable& table)
{
    table.add(cmd::kLogon, Row([this](const Call& c) { return Answer(logon(c)); }).withSession(Session::NotNeeded));
    table.add(cmd::kLogoff, Row([this](const Call& c) {
                                const std::span<const uint8_t> p = c.payload();
                                const uint32_t session = p.size() >= 4 ? bytes::be32(p, 0) : c.request.parameter;
                                const auto it = std::find_if(open_.begin(), open_.end(),
                                                             [&](const OpenSession& s) { return s.number == session; });
                                if (it == open_.end())
                                    return Answer(status::kPayloadError);
                                open_.erase(it);
                                return Answer(0);
                            }).withSession(Session::NotNeeded));
    table.add(cmd::kSetBaud, Row([this](const Call& c) {
                                 const std::span<const uint8_t> p = c.payload();
                                 if (p.empty() || p[0] != kBaudCode38400)
                                     return Answer(status::kPayloadError);
                                 // The answer still goes out at the old rate; the switch follows it.
                                 Outcome o = Answer(status::kDone);
                                 o.afterSent = [this] { opt_.serialBaud = 38400; };
                                 return o;
                             }).withSession(Session::NotNeeded));
}

int32_t Sessions::logon(const Call& call)
{
    const Request& r = call.request;
    if (!LinkAllowed(opt_, call.link))
        return status::kInterfaceUserError;
    // The block is always scrambled on the way; a plain one reads as noise.
    if (!r.scrambled || r.payload.size() < link::kPasswordBlockSize)
        return r.scrambled ? status::kPayloadError : status::kPasswordError;
    const uint8_t row = r.payload[0];
    if (row >= factory::kPasswordPlacement.size())
        return status::kPasswordError;
    std::string given;
    for (size_t i = 0; i < link::kPasswordMaxPlaced; ++i) {
        const uint8_t c = r.payload[factory::kPasswordPlacement[row][i] % link::kPasswordBlockSize];
        if (c == 0)
            break;
        given.push_back(char(c));
    }
    const bool known = std::any_of(opt_.passwords.begin(), opt_.passwords.end(), [&](const std::string& p) {
        return p.size() >= link::kPasswordMinLength && p.substr(0, link::kPasswordMaxPlaced) == given;
    });
    if (!known)
        return status::kPasswordError;
    if (int(open_.size()) >= opt_.maxSessions)
        return status::kNoSessionsLeft;
    const uint32_t session = next_++;
    open_.push_back({session, &call.channel});
    return int32_t(session);
}

bool Sessions::isOpen(uint32_t number) const
{
    return std::any_of(open_.begin(), open_.end(), [&](const OpenSession& s) { return s.number == number; });
}

void Sessions::channelClosed(const Channel* channel)
{
    // A session lives as long as the connection it was opened on: the unit
    // frees it when that TCP connection closes, logged off or not. Firmware
    // that keeps it only forgets which connection it came on.
    if (opt_.sessionsOutliveConnection) {
        for (OpenSession& s : open_)
            if (s.channel == channel)
                s.channel = nullptr;
        return;
    }
    const auto gone =
        std::remove_if(open_.begin(), open_.end(), [&](const OpenSession& s) { return s.channel == channel; });
    dropped_ += int(open_.end() - gone);
    open_.erase(gone, open_.end());
}

}  // namespace tempesta::sim::detail
