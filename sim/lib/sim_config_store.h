#pragma once
// The unit's configuration as its commands see it: the sections the program
// commands write and the queries answer, the network board's copies that are
// written and read as byte ranges, the older firmware's own query replies,
// and the counters of the commands that only mark a step of a run.
//
// Everything is kept in the form that travels on the wire (the unit's form):
// the store never interprets a section beyond the few bytes the unit itself
// acts on (the audio "leave unchanged" marks, the user account halves, range
// heads), so a fault in the tool's encoders shows when it reads back.
#include "sim_dispatch.h"

#include <QByteArray>
#include <QString>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <span>
#include <vector>

namespace tempesta::sim {

// What a request to the store carries (payload unscrambled, padding kept).
struct StoreRequest {
    uint32_t command = 0;
    uint32_t parameter = 0;
    bool scrambled = false;
    bool legacy = false;
    std::span<const uint8_t> payload;
};

struct StoreReply {
    int32_t status = 1;
    std::vector<uint8_t> payload;
};

struct StoreCounters {
    int endMarker = 0;     // 0x00040011, the end of a unit configuration run
    int scte18Close = 0;   // 0x000D0010, after the last SCTE-18 page
    int flashStore = 0;    // 0x000D000E, network board files stored in flash
    int userDefaults = 0;  // 0x00040002, user accounts reset to the factory state
};

class ConfigStore {
public:
    // Byte counts of the unit's copies.
    static constexpr size_t kUserHead = 4;
    static constexpr size_t kUserSlot = 128;
    static constexpr size_t kUserSlots = 32;
    static constexpr size_t kUserCopy = kUserHead + kUserSlot * kUserSlots;  // 4100
    static constexpr size_t kRangeHead = 8;
    static constexpr size_t kListHead = 8;
    // Older replies kept back to back, one fixed-size record per index.
    static constexpr size_t kOlderEventRecord = 84;
    static constexpr size_t kOlderCountyRecord = 96;
    static constexpr size_t kOlderUserRecord = 72;
    static constexpr size_t kOlderEvents = 62;

    // The reply to `r` when it is one of the store's commands; nothing for any
    // other command. `older`: the unit runs firmware 6.95 or older, whose
    // group-5 queries carry other sections under the same identifiers.
    std::optional<StoreReply> handle(const StoreRequest& r, bool older);

    // Current-form sections by the query that answers them (0x0005000D ...;
    // 0x00050011 holds the 4-byte head and the 32 account slots).
    std::map<uint32_t, std::vector<uint8_t>>& sections() { return sections_; }
    const std::map<uint32_t, std::vector<uint8_t>>& sections() const { return sections_; }
    // Older firmware's replies by query (0x0005000B "SYSQRY|" ...). The indexed
    // ones hold fixed-size records back to back: EVTQRY 62 x 84 bytes, SCOQRY
    // 96 bytes per stored county, TUSERQRY 72 bytes per stored account.
    std::map<uint32_t, std::vector<uint8_t>>& olderReplies() { return older_; }
    const std::map<uint32_t, std::vector<uint8_t>>& olderReplies() const { return older_; }
    // The network board's copies by the query that reads them (0x000E0008 ...),
    // and the board's IP address command (0x000D0002, 12 bytes).
    std::map<uint32_t, std::vector<uint8_t>>& board() { return board_; }
    const std::map<uint32_t, std::vector<uint8_t>>& board() const { return board_; }

    StoreCounters& counters() { return counters_; }
    const StoreCounters& counters() const { return counters_; }
    // The payload of the last end-of-configuration marker (empty: none yet).
    const std::vector<uint8_t>& endMarkerPayload() const { return endMarkerPayload_; }

    // Nothing stored, counters at zero.
    void clear();
    // The demo unit's configuration, built into the program.
    bool loadDefaults(bool older, QString* error = nullptr);

    // State file: {"generation": "current"|"older", "stores": {"0x0005000D": "HEX", ...},
    // "older": {...}, "board": {"0x000E000B": "HEX", ...}, "endMarkerPayload": "HEX",
    // "counters": {"endMarker": n, "scte18Close": n, "flashStore": n, "userDefaults": n}}.
    QByteArray toJson(bool older) const;
    // Replaces the whole store; false (store unchanged) on malformed text or a
    // file written for the other generation.
    bool fromJson(const QByteArray& json, bool older, QString* error = nullptr);
    // Written to a temporary beside `path`, then renamed over it.
    bool save(const QString& path, bool older, QString* error = nullptr) const;
    bool load(const QString& path, bool older, QString* error = nullptr);

    // Called after every request that changed what the store holds.
    void setChangeHandler(std::function<void()> handler) { changed_ = std::move(handler); }

    // What the user accounts reset leaves: the administrator alone, with the
    // factory PIN, password and name.
    static std::vector<uint8_t> FactoryUserAccounts();

private:
    std::optional<StoreReply> handleProgram(const StoreRequest& r, bool older);
    std::optional<StoreReply> handleQuery(const StoreRequest& r, bool older);
    std::optional<StoreReply> handleBoard(const StoreRequest& r, bool older);
    void touch();

    std::map<uint32_t, std::vector<uint8_t>> sections_;
    std::map<uint32_t, std::vector<uint8_t>> older_;
    std::map<uint32_t, std::vector<uint8_t>> board_;
    StoreCounters counters_;
    std::vector<uint8_t> endMarkerPayload_;
    std::function<void()> changed_;
};

namespace detail {

// The store's commands: whole groups (program 4 and 13, query 5 and 14) as
// far as the store's own tables name them. A unit without a network board
// cannot answer the board's.
class ConfigStoreCommands final : public Feature {
public:
    ConfigStoreCommands(ConfigStore& store, const Options& options) : store_(store), opt_(options) {}
    void addRows(HandlerTable& table) override;

private:
    std::optional<Outcome> answer(const Call& call);

    ConfigStore& store_;
    const Options& opt_;
};

}  // namespace detail

}  // namespace tempesta::sim
