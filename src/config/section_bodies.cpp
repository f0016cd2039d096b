/*
 * Builds the table of hooks through which each section gets its defaults, is put in order, shown
 * and redacted, together with the steps of the legacy import. Both live in one object that is
 * filled on the first call of either accessor and kept until the program ends, so the references
 * handed out stay valid. Rows are filled partly here and partly by two registration calls, and the
 * redaction hooks go in last.
 */
#include "config/section_bodies.h"

#include "config/audio_config.h"
#include "config/body_registration.h"
#include "config/device_config.h"
#include "config/eas_config.h"
#include "config/main_config.h"
#include "config/redaction.h"
#include "config/system_config.h"

namespace tempesta::config {

namespace {

// Hooks and steps start as null pointers, so what nobody fills in stays recognisable; ConfigImage
// tests a hook for null before it calls it.
struct Registry {
    BodyTable bodies{};
    LegacyConverters converters{};
};

// Every body module fills in its rows; a section without a row defaults to
// zero bytes and its sanitize leaves it as it is.
const Registry& registry()
{
    // A function-local static is initialised once even when several threads arrive together, and
    // the table is const from then on, so reading it needs no lock.
    static const Registry r = [] {
        Registry reg;
        // The enum value is the row index. The lambda returns a reference, so the assignments
        // below land in the table itself and not in a copy.
        auto at = [&reg](Section s) -> SectionBody& { return reg.bodies[size_t(s)]; };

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

        // Each step sets its records' starting values itself.
        reg.converters.system = system_info::convertLegacy;
        reg.converters.audio = audio_info::convertLegacy;
        reg.converters.device = device_info::convertLegacy;
        reg.converters.events = event_table::convertLegacy;

        // Both calls receive the two tables by reference. The six steps not set above, from
        // counties to oldRecipients, stay null unless one of these calls sets them.
        registerCountyUserNetworkBodies(reg.bodies, reg.converters);
        registerRecipientBodies(reg.bodies, reg.converters);

        // Set after the registration calls, so that a row assigned there as a whole cannot wipe
        // its redaction hook.
        at(Section::MainInfo).redact = redaction::mainInfo;
        at(Section::UserAccounts).redact = redaction::userAccounts;
        at(Section::Dvs168Config).redact = redaction::dvs168;
        at(Section::OverlayConfig).redact = redaction::overlay;
        return reg;
    }();
    return r;
}

}  // namespace

const std::array<SectionBody, kSectionCount>& sectionBodies() { return registry().bodies; }

const LegacyConverters& legacyConverters() { return registry().converters; }

}  // namespace tempesta::config
