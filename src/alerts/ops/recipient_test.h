#pragma once
// The "Test" buttons of the recipient lists (overlay devices, EAC/Evertz/DCM
// servers, SCTE-18 devices, IP switches): the unit is asked, under a user
// session, to send a test to one recipient. The IP switch test names the
// switch and whether its outputs go on or off; every other recipient test
// names the recipient's kind, address and port and the location the test
// alert is for. Runs headless against the link and its operator host.
#include "link/device_link.h"

#include <QString>

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace tempesta::alerts {

enum class RecipientList { Overlay, EacDcm, Scte18, IpSwitch };

// Recipient kinds as the unit's test command names them.
inline constexpr uint32_t kRecipientEacEvertz = 2;
inline constexpr uint32_t kRecipientOverlay = 3;
inline constexpr uint32_t kRecipientScte18 = 5;
inline constexpr uint32_t kRecipientMiddleware = 6;
inline constexpr uint32_t kRecipientDcmSplicer = 8;

inline constexpr int kRecipientTestMs = 5000;
// The IP switch test's value for "Outputs ON" (else 0).
inline constexpr uint32_t kOutputsOnValue = 255;

struct RecipientTarget {
    uint32_t kind = 0;     // one of kRecipient* (not used by the IP switch test)
    uint32_t address = 0;  // IPv4 as stored: the lowest byte is the first octet
    uint32_t port = 0;
    uint32_t location = 0;   // the location the test alert is for (not used by the IP switch test)
    bool outputsOn = false;  // IP switch test only
};

// The operator's texts of one list's test.
struct RecipientTestTexts {
    const char* selectionError;  // no recipient selected
    const char* failureText;     // the unit failed without a status text of its own
    const char* failureTitle;
};
const RecipientTestTexts& TestTexts(RecipientList list);

// The command of one list's test and its payload (all u32 big-endian, the
// address in its dotted order).
link::CommandId TestCommand(RecipientList list);
std::vector<uint8_t> TestPayload(RecipientList list, const RecipientTarget& target);

// Connects, and with a target logs on with `password`, sends the test (no
// extra attempt, 5000 ms, any status from 0 up accepted) and logs off; the
// link is dropped on TCP, the wait window hidden and the pages given back on
// every path. Without a target the operator is told to select a recipient
// and nothing is sent. False when the test did not run; what went wrong has
// been shown.
bool TestRecipient(link::DeviceLink& link, const QString& password, RecipientList list,
                   std::optional<RecipientTarget> target);

// --- targets from the records' entries -----------------------------------------
// The location a test alert is for: the recipient list's first value when it
// is a location number (1000-99999), else the county of license (CountyTable
// entry 0). `values` are the list's 32 stored (little-endian) values.
uint32_t TestLocation(std::span<const uint8_t> values, uint32_t count, std::span<const uint8_t> countyTable);

// An overlay device block of OverlayConfig.
RecipientTarget OverlayTarget(std::span<const uint8_t> device, std::span<const uint8_t> countyTable);
// A Dvs168Config entry: middleware (EAS text protocol) server, DCM splicer,
// or else an EAC/Evertz device.
RecipientTarget EacDcmTarget(std::span<const uint8_t> entry, std::span<const uint8_t> countyTable);
// A Scte18Config entry.
RecipientTarget Scte18Target(std::span<const uint8_t> entry, std::span<const uint8_t> countyTable);
// The IpSwitchConfig device at `place` (0-7).
RecipientTarget IpSwitchTarget(std::span<const uint8_t> ipSwitchConfig, size_t place, bool outputsOn);

}  // namespace tempesta::alerts
