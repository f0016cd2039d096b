#pragma once
// Retrieve Configuration: the unit's whole configuration read section by
// section into the site's configuration (current units inside a session,
// units of 6.95 and older with their older queries and no session), and the
// same read into a scratch image for a backup, a verify or a comparison.
#include "config/sections.h"
#include "link/device_link.h"
#include "transfer/transfer_run.h"

#include <QString>
#include <vector>

namespace tempesta::transfer {

namespace retrieve_text {
inline constexpr char kConfirmTitle[] = "Retrieve Encoder/Decoder Configuration";
inline constexpr char kConfirm[] =
    "This Operation will Retrieve and Save the Encoder/Decoder Configuration.\n"
    "The Software will be Changed to Reflect the Encoder/Decoder Configuration.\n"
    "Select the \"OK\" Button to Continue, or Cancel to Abort this Operation.";
inline constexpr char kWaitText[] = "... Wait a Moment ...\nRetrieving Data from the Encoder/Decoder";
inline constexpr char kAbortedTitle[] = "Retrieve Aborted";
}  // namespace retrieve_text

// Units whose application version is above 6.95 are read in a session.
inline constexpr uint32_t kCurrentUnitsAbove = 0x0006005F;
// Network boards older than 2.00 keep no SNMP or IP switch settings.
inline constexpr uint32_t kSnmpBoardFrom = 0x00020000;
inline constexpr uint32_t kBoardQueriesFrom = 0x00010043;
inline constexpr int kProgressWithBoard = 44;
inline constexpr int kProgressWithoutBoard = 9;

// The network board flag: a TCP link, or a network board with MODEM.
bool NetworkBoardReachable(const link::DeviceLink& link, const config::ConfigImage& image);
bool CurrentUnit(const config::ConfigImage& image);

// An image that holds nothing of the unit's yet, for a read to prove
// something: the defaults, with the site's connection settings and the
// identity just read.
config::ConfigImage FreshImageFor(const config::ConfigImage& image);

// The sections a read of this unit answers, for a comparison; those a
// program sends but a read may not ask for go to `notReadBack`.
std::vector<config::Section> SectionsReadBack(const config::ConfigImage& image, bool networkBoard,
                                              std::vector<config::Section>* notReadBack = nullptr);

// The steps of a retrieve, in table order; `run` must be connected, its
// flags set and (current units) logged on. Fills run.image().
void RetrieveSteps(TransferRun& run);

// What an ABORT leaves: the sections read so far are in the image (and the
// site's file), the rest as they were.
QString RetrieveAbortedText(size_t read, size_t planned);

struct RetrieveResult {
    enum class Outcome {
        Cancelled,
        NotConnected,
        LogonFailed,
        Failed,
        Aborted,
        Succeeded
    } outcome = Outcome::Cancelled;
    std::vector<StepResult> steps;
    std::vector<StepWarning> warnings;  // steps that failed and were gone past
    QString message;                    // the first failure shown
};

struct RetrieveOptions {
    bool confirmed = false;  // skip the question (the command line's --yes)
    bool debugMode = false;
    // The pause after the last step that lets the unit settle; tests that
    // run many retrieves against the simulated unit set it to 0.
    int finishPauseMs = 500;
    // Saves the changed sections into the site's file at the end (both ends
    // of the run); empty: nothing is saved (a scratch run).
    std::function<void()> save;
    // Each section as soon as its step has put it into the image.
    std::function<void(config::Section)> sectionRead;
};

// Retrieve Configuration. `password` is the connection settings' password.
RetrieveResult RetrieveConfiguration(link::DeviceLink& link, config::ConfigImage& image, const QString& password,
                                     const RetrieveOptions& options);

// Reads the unit's configuration into `into` (a scratch image holding the
// site's MainInfo) without showing a step's message: connects, logs on for
// current units, reads, logs off and lets a TCP link go. False with the first
// failure's text when any section could not be read. `asAnswered`: the
// system section keeps the unit's own site name (for comparisons).
bool ReadUnit(link::DeviceLink& link, config::ConfigImage& into, const QString& password, QString* failure,
              bool* networkBoard = nullptr, bool asAnswered = false);

}  // namespace tempesta::transfer
