#include "sim_audio.h"

#include "common/bytes.h"

#include <algorithm>

namespace tempesta::sim::detail {

namespace {

namespace cmd = link::cmd;

constexpr uint8_t kFirstSection = 1;
constexpr uint8_t kLastSection = 4;
// A block's head: three unused bytes, the end flag, then the data's offset.
constexpr size_t kBlockHead = 8;
constexpr uint8_t kEndBlock = 1;

}  // namespace

void AudioCommands::addRows(HandlerTable& table)
{
    // Uploads come without a logon.
    table.add(cmd::kAudioUploadStart, Row([this](const Call& c) {
                                          const std::span<const uint8_t> p = c.payload();
                                          if (p.size() < 4 || p[3] < kFirstSection || p[3] > kLastSection)
                                              return Answer(status::kPayloadError);
                                          s_.uploadSection = p[3];
                                          s_.audio[p[3]].clear();
                                          return Answer(status::kDone);
                                      }).withSession(Session::NotNeeded));
    table.add(cmd::kAudioUploadBlock, Row([this](const Call& c) {
                                          const std::span<const uint8_t> p = c.payload();
                                          if (p.size() < 4)
                                              return Answer(status::kPayloadError);
                                          if (p[3] == kEndBlock) {
                                              ++s_.uploadEnds;
                                              s_.uploadSection = 0;
                                              return Answer(status::kDone);
                                          }
                                          if (s_.uploadSection == 0 || p.size() < kBlockHead)
                                              return Answer(status::kProcessingError);
                                          // Blocks land at their offsets; a block sent twice lands
                                          // twice in the same place.
                                          const size_t offset = bytes::be32(p, 4);
                                          auto& section = s_.audio[s_.uploadSection];
                                          const size_t n = p.size() - kBlockHead;
                                          if (section.size() < offset + n)
                                              section.resize(offset + n, 0);
                                          std::copy(p.begin() + kBlockHead, p.end(),
                                                    section.begin() + ptrdiff_t(offset));
                                          ++s_.uploadBlocks;
                                          return Answer(status::kDone);
                                      }).withSession(Session::NotNeeded));
    table.add(cmd::kAudioSwitch, Row([this](const Call& c) {
                  s_.audioSwitch = c.payload().empty() ? -1 : int(c.payload()[0]);
                  return Answer(status::kDone);
              }));
}

}  // namespace tempesta::sim::detail
