#pragma once
// Registration hooks of the body modules: each family fills its rows of the
// body table and its steps of the legacy import.
#include "config/section_bodies.h"

namespace tempesta::config {

using BodyTable = std::array<SectionBody, kSectionCount>;

// CountyTable, UserAccounts, NetworkBoardConfig, SnmpConfig, IpSwitchConfig.
void registerCountyUserNetworkBodies(BodyTable& bodies, LegacyConverters& converters);
// Dvs168Config, OverlayConfig, Scte18Config and the recipient conversions.
void registerRecipientBodies(BodyTable& bodies, LegacyConverters& converters);

}  // namespace tempesta::config
