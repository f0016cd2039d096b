#include "config/section_bodies.h"

#include "config/audio_config.h"
#include "config/device_config.h"
#include "config/eas_config.h"
#include "config/main_config.h"
#include "config/system_config.h"

namespace tempesta::config {

// Each body module fills in its row; a section without a row defaults to zero
// bytes and its sanitize leaves it as it is.
const std::array<SectionBody, kSectionCount>& sectionBodies()
{
    static const std::array<SectionBody, kSectionCount> bodies = [] {
        std::array<SectionBody, kSectionCount> b{};
        auto at = [&b](Section s) -> SectionBody& { return b[size_t(s)]; };

        at(Section::MainInfo).defaults = main_info::defaults;
        at(Section::MainInfo).sanitize = main_info::sanitize;
        at(Section::MainInfo).fields = main_info::fields;

        at(Section::BoardInfo).defaults = board_info::defaults;
        at(Section::BoardInfo).sanitize = board_info::sanitize;
        at(Section::BoardInfo).fields = board_info::fields;

        // Version 1 blocks share the current layout; reading one is the
        // sanitize step alone, which puts the fixed bytes right.
        at(Section::SystemConfig).defaults = system_info::defaults;
        at(Section::SystemConfig).sanitize = system_info::sanitize;
        at(Section::SystemConfig).fields = system_info::fields;

        at(Section::AudioConfig).defaults = audio_info::defaults;
        at(Section::AudioConfig).sanitize = audio_info::sanitize;
        at(Section::AudioConfig).fields = audio_info::fields;

        at(Section::DeviceConfig).defaults = device_info::defaults;
        at(Section::DeviceConfig).sanitize = device_info::sanitize;
        at(Section::DeviceConfig).fields = device_info::fields;

        at(Section::StationMessages).defaults = station_messages::defaults;
        at(Section::StationMessages).sanitize = station_messages::sanitize;
        at(Section::StationMessages).fields = station_messages::fields;

        at(Section::EventTable).defaults = event_table::defaults;
        at(Section::EventTable).sanitize = event_table::sanitize;
        at(Section::EventTable).fields = event_table::fields;

        return b;
    }();
    return bodies;
}

// Each step sets its records' starting values itself; a step not built yet
// leaves its records at the defaults the import gave them.
const LegacyConverters& legacyConverters()
{
    static const LegacyConverters converters = [] {
        LegacyConverters c{};
        c.system = system_info::convertLegacy;
        c.audio = audio_info::convertLegacy;
        c.device = device_info::convertLegacy;
        c.events = event_table::convertLegacy;
        return c;
    }();
    return converters;
}

}  // namespace tempesta::config
