#include "config/body_registration.h"

#include "config/county_config.h"
#include "config/ipdev_config.h"
#include "config/nic_config.h"
#include "config/snmp_config.h"
#include "config/user_config.h"

namespace tempesta::config {

namespace {

// The time zone is SystemConfig's, which is read and written before it.
void followSystemTimeZone(ConfigImage& image) { network_board::syncTimeZone(image); }

}  // namespace

void registerCountyUserNetworkBodies(BodyTable& bodies, LegacyConverters& converters)
{
    auto at = [&bodies](Section s) -> SectionBody& { return bodies[size_t(s)]; };

    // Rejected blocks leave the county table all zero (no defaults hook runs
    // for it), so the defaults here are zeros as well.
    at(Section::CountyTable).defaults = county_table::defaults;
    at(Section::CountyTable).sanitize = county_table::sanitize;
    at(Section::CountyTable).fields = county_table::fields;

    at(Section::UserAccounts).defaults = user_accounts::defaults;
    at(Section::UserAccounts).sanitize = user_accounts::sanitize;
    at(Section::UserAccounts).preWrite = user_accounts::compactHook;
    at(Section::UserAccounts).postRead = user_accounts::compactHook;
    at(Section::UserAccounts).fields = user_accounts::fields;

    // Version 1 blocks share the current layout; reading one is the sanitize
    // step alone.
    at(Section::NetworkBoardConfig).defaults = network_board::defaults;
    at(Section::NetworkBoardConfig).sanitize = network_board::sanitize;
    at(Section::NetworkBoardConfig).preWrite = followSystemTimeZone;
    at(Section::NetworkBoardConfig).postRead = followSystemTimeZone;
    at(Section::NetworkBoardConfig).fields = network_board::fields;

    at(Section::SnmpConfig).defaults = snmp::defaults;
    at(Section::SnmpConfig).sanitize = snmp::sanitize;
    at(Section::SnmpConfig).fields = snmp::fields;

    at(Section::IpSwitchConfig).defaults = ip_switch::defaults;
    at(Section::IpSwitchConfig).sanitize = ip_switch::sanitize;
    at(Section::IpSwitchConfig).postRead = ip_switch::postReadHook;
    at(Section::IpSwitchConfig).fields = ip_switch::fields;

    converters.counties = county_table::convertLegacy;
    converters.users = user_accounts::convertLegacy;
    converters.networkBoard = network_board::convertLegacy;
    converters.mainFromNetworkBoard = network_board::mainFromNetworkBoard;
}

}  // namespace tempesta::config
