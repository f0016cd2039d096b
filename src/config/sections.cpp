#include "config/sections.h"

#include "config/section_bodies.h"

#include <algorithm>

namespace tempesta::config {

// clang-format off
const std::array<SectionSpec, kSectionCount> kSections = {{
    {Section::MainInfo,           "MainInfo",           0x436F6E46, 0x4D61694E,    256,    256, 1, {1, 0, 0}, false},
    {Section::BoardInfo,          "BoardInfo",          0x64496E46, 0x624F6152,     60,     60, 1, {1, 0, 0}, true},
    {Section::SystemConfig,       "SystemConfig",       0x456D2B49, 0x53597374,    176,    176, 2, {1, 2, 3}, false},
    {Section::AudioConfig,        "AudioConfig",        0x6F634647, 0x41754449,     64,     64, 1, {1, 0, 0}, false},
    {Section::DeviceConfig,       "DeviceConfig",       0x56496365, 0x412B6465,    176,    176, 2, {2, 0, 0}, false},
    {Section::StationMessages,    "StationMessages",    0x74744964, 0x4D736753,    256,    256, 1, {1, 0, 0}, false},
    {Section::EventTable,         "EventTable",         0x56656E54, 0x65417345,   1536,   1488, 1, {1, 0, 0}, false},
    {Section::CountyTable,        "CountyTable",        0x54694573, 0x436F556E,   1536,     24, 1, {1, 0, 0}, true},
    {Section::UserAccounts,       "UserAccounts",       0x61635453, 0x70704C45,   4100,   4100, 1, {1, 0, 0}, false},
    {Section::NetworkBoardConfig, "NetworkBoardConfig", 0x434F6E66, 0x4C426159,    436,    436, 2, {1, 2, 3}, false},
    {Section::Dvs168Config,       "Dvs168Config",       0x73313638, 0x53614476,   8584,   8584, 1, {1, 0, 0}, false},
    {Section::OverlayConfig,      "OverlayConfig",      0x52694367, 0x50614E6F,  13832,  13832, 1, {1, 0, 0}, false},
    {Section::Scte18Config,       "Scte18Config",       0x652D3138, 0x69534374, 100616,  61704, 2, {1, 2, 0}, false},
    {Section::SnmpConfig,         "SnmpConfig",         0x436F6E46, 0x734E4D70,    112,    112, 1, {1, 0, 0}, false},
    {Section::IpSwitchConfig,     "IpSwitchConfig",     0x4F644576, 0x49704770,   8808,   8808, 1, {1, 0, 0}, false},
}};
// clang-format on

const SectionSpec& spec(Section s) { return kSections[size_t(s)]; }

// Compares the exact name, upper and lower case included. The pointer leads into kSections, so it
// stays valid and is not the caller's to free.
const SectionSpec* findSpec(std::string_view name)
{
    for (const auto& s : kSections)
        if (s.name == name)
            return &s;
    return nullptr;
}

// The first call builds the table of hooks; later ones are a plain array access.
const SectionBody& body(Section s) { return sectionBodies()[size_t(s)]; }

ConfigImage::ConfigImage()
{
    // Lengths must be set before the defaults run: setDefaults fills just the bytes that exist,
    // and the hooks write at fixed offsets.
    for (const auto& s : kSections)
        records_[size_t(s.id)].assign(s.length, 0);
    setAllDefaults();
}

// The two flags are cleared separately: clearChanged resets the section's flag and leaves the
// image unsaved until setUnsavedChanges(false).
void ConfigImage::markChanged(Section s)
{
    changed_[size_t(s)] = true;
    unsaved_ = true;
}

// Looks at the section flags alone, so it can be false while unsavedChanges() is still true.
bool ConfigImage::anyChanged() const
{
    return std::any_of(changed_.begin(), changed_.end(), [](bool b) { return b; });
}

void ConfigImage::setDefaults(Section s)
{
    auto r = record(s);
    // Zeroing first gives sections without a hook their default. BoardInfo and CountyTable are
    // marked zeroWhenRejected, so they stay zero here even if they have a defaults hook.
    std::fill(r.begin(), r.end(), uint8_t(0));
    if (const auto& b = body(s); b.defaults && !spec(s).zeroWhenRejected)
        b.defaults(r);
}

void ConfigImage::sanitize(Section s)
{
    if (const auto& b = body(s); b.sanitize)
        b.sanitize(record(s));
}

void ConfigImage::setAllDefaults()
{
    // The order matters once bodies read one another (the events default from
    // the event table, counties follow the system time zone).
    for (Section s : {Section::MainInfo, Section::BoardInfo, Section::AudioConfig, Section::SystemConfig,
                      Section::DeviceConfig, Section::EventTable})
        setDefaults(s);
    clearScratch();
    for (Section s : {Section::CountyTable, Section::UserAccounts, Section::NetworkBoardConfig, Section::Dvs168Config,
                      Section::OverlayConfig, Section::Scte18Config, Section::SnmpConfig, Section::IpSwitchConfig,
                      Section::StationMessages})
        setDefaults(s);
}

}  // namespace tempesta::config
