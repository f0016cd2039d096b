#include "sim_alerts.h"

#include "common/bytes.h"

#include <algorithm>

namespace tempesta::sim::detail {

namespace {

namespace cmd = link::cmd;

// What the trigger command carries.
constexpr uint32_t kTriggerValue = 4;

}  // namespace

void AlertCommands::addRows(HandlerTable& table)
{
    table.add(cmd::kEncode, Row([this](const Call& c) {
                  // The header text ends at its 0x00; what follows is padding.
                  const std::span<const uint8_t> p = c.payload();
                  const auto end = std::find(p.begin(), p.end(), uint8_t(0));
                  if (end == p.end() || end == p.begin())
                      return Answer(status::kPayloadError);
                  s_.lastEncoded.assign(p.begin(), end);
                  ++s_.encodes;
                  return Answer(status::kDone);
              }));
    // What an operator must reach at once goes without a logon.
    table.add(cmd::kAbortAlert, Row([this](const Call&) {
                                    ++s_.aborts;
                                    return Answer(status::kDone);
                                }).withSession(Session::NotNeeded));
    table.add(cmd::kTriggerAlert, Row([this](const Call& c) {
                                      const std::span<const uint8_t> p = c.payload();
                                      if (p.size() < 4 || bytes::be32(p, 0) != kTriggerValue)
                                          return Answer(status::kPayloadError);
                                      ++s_.triggers;
                                      return Answer(status::kDone);
                                  }).withSession(Session::NotNeeded));
    table.add(cmd::kReset, Row([this](const Call&) {
                               ++s_.resets;
                               return Answer(status::kDone);
                           }).withSession(Session::NotNeeded));
}

}  // namespace tempesta::sim::detail
