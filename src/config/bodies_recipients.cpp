/*
 * Enters the hooks of three sections into the shared body table and sets the two recipient
 * converters for older files. Nothing is converted or checked at this point; the hooks are only
 * stored for later use. The lambda returns a reference, so each assignment changes the caller's
 * table, at the position given by the section's enum value.
 */
#include "config/body_registration.h"

#include "config/dvs168_config.h"
#include "config/legacy_dvs_config.h"
#include "config/panorific_config.h"
#include "config/scte18_config.h"

namespace tempesta::config {

void registerRecipientBodies(BodyTable& bodies, LegacyConverters& converters)
{
    auto at = [&bodies](Section s) -> SectionBody& { return bodies[size_t(s)]; };

    at(Section::Dvs168Config).defaults = dvs168::defaults;
    at(Section::Dvs168Config).sanitize = dvs168::sanitize;
    at(Section::Dvs168Config).fields = dvs168::fields;

    at(Section::OverlayConfig).defaults = overlay::defaults;
    at(Section::OverlayConfig).sanitize = overlay::sanitize;
    at(Section::OverlayConfig).fields = overlay::fields;

    // Version 1 blocks (62 devices at most, no descriptors) are enlarged to
    // the current entries before the sanitize step.
    at(Section::Scte18Config).defaults = scte18::defaults;
    at(Section::Scte18Config).sanitize = scte18::sanitize;
    // Of the three sections, only this one gets a convert hook here.
    at(Section::Scte18Config).convert = scte18::convert;
    at(Section::Scte18Config).fields = scte18::fields;

    converters.recipients = legacy_recipients::convertRecipients;
    converters.oldRecipients = legacy_recipients::convertOldest;
}

}  // namespace tempesta::config
