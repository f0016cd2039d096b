#pragma once
// An EAS header in words, as the event log shows it under "EAS Translation:".
#include "eventlog/log_record.h"

#include <string>
#include <string_view>

namespace tempesta::eventlog {

struct EasTranslation {
    // Both point into the static originator and event tables (or are empty).
    std::string_view originatorName;
    std::string_view eventName;
    std::string translation;
};

// Fills `out` (cleared first) from the header text, the expiration time and
// the record's zone text. A header without "ZCZC-", too short to hold the
// fixed fields, or with an unknown event gives all three empty. Reuses the
// translation's storage, which matters when a whole log is rendered.
void TranslateEasHeader(std::string_view header, std::string_view expirationTime, std::string_view zone,
                        EasTranslation& out);

EasTranslation TranslateEasHeader(std::string_view header, std::string_view expirationTime, std::string_view zone);
EasTranslation TranslateEasHeader(const ElogEas& eas, std::string_view zone);

}  // namespace tempesta::eventlog
