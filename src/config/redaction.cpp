/*
 * Overwrites password, PIN and access text fields with zeros, in place, in the record it is given.
 * The length byte goes too, so a field then reads as an empty text and not even its length shows.
 * Callers that still need the texts must pass a copy.
 */
#include "config/redaction.h"

#include "config/dvs168_config.h"
#include "config/main_config.h"
#include "config/panorific_config.h"
#include "config/user_config.h"

#include <algorithm>

namespace tempesta::config::redaction {

namespace {
// A short string of n: its length byte and n characters.
void blankShortString(std::span<uint8_t> record, size_t offset, size_t n)
{
    const auto field = record.subspan(offset, n + 1);
    std::fill(field.begin(), field.end(), uint8_t(0));
}
}  // namespace

void mainInfo(std::span<uint8_t> r) { blankShortString(r, main_info::kPassword, 31); }

void userAccounts(std::span<uint8_t> r)
{
    // Every entry is blanked, in use or not, so a text left in a free one goes too.
    for (size_t i = 0; i < user_accounts::kEntryCount; ++i) {
        const size_t at = user_accounts::kHeadBytes + i * user_accounts::kEntryBytes;
        blankShortString(r, at + user_accounts::kPin, user_accounts::kPinField);
        blankShortString(r, at + user_accounts::kPassword, user_accounts::kPasswordField);
    }
}

void dvs168(std::span<uint8_t> r)
{
    // The function shares its name with the section's namespace; lookup before :: ignores
    // functions.
    for (size_t i = 0; i < dvs168::kEntryCount; ++i)
        blankShortString(dvs168::entry(r, i), dvs168::kPassword, dvs168::kPasswordMax);
}

void overlay(std::span<uint8_t> r)
{
    for (size_t i = 0; i < overlay::kBlockCount; ++i) {
        const auto block = r.subspan(overlay::kBlocks + i * overlay::kBlockBytes, overlay::kBlockBytes);
        blankShortString(block, overlay::kAccessText1, overlay::kTextMax);
        blankShortString(block, overlay::kAccessText2, overlay::kTextMax);
    }
}

}  // namespace tempesta::config::redaction
