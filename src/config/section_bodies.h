#pragma once
// Where section bodies plug into the container: one SectionBody per section
// (storage order) and the conversions of the older named-section file format.
#include "config/sections.h"

#include <array>

namespace tempesta::config {

class LegacyConfigFile;

const std::array<SectionBody, kSectionCount>& sectionBodies();

// Side data that one legacy conversion hands to a later one.
struct LegacySideData {
    std::array<uint8_t, 256> fromCounties{};
    std::array<uint8_t, 128> fromUsers{};
};

// One step of the legacy import. Each sets its records' starting values (as a
// rule the defaults) and then converts whatever entries the file holds.
using LegacyStep = void (*)(ConfigImage& image, const LegacyConfigFile& file, uint32_t dataVersion,
                            LegacySideData& side);

struct LegacyConverters {
    LegacyStep system = nullptr;                // SystemConfig (+ one DeviceConfig byte)
    LegacyStep audio = nullptr;                 // AudioConfig
    LegacyStep device = nullptr;                // DeviceConfig
    LegacyStep events = nullptr;                // EventTable
    LegacyStep counties = nullptr;              // CountyTable, fills side.fromCounties
    LegacyStep users = nullptr;                 // UserAccounts, fills side.fromUsers
    LegacyStep networkBoard = nullptr;          // NetworkBoardConfig
    LegacyStep mainFromNetworkBoard = nullptr;  // MainInfo's TCP port and IP address
    LegacyStep recipients = nullptr;            // Dvs168, Scte18, Overlay, Snmp, IpSwitch (data version >= 6.90)
    LegacyStep oldRecipients = nullptr;         // the same from the oldest layout
};
const LegacyConverters& legacyConverters();

}  // namespace tempesta::config
