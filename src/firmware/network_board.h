#pragma once
// The network board's application, replaced by uploading an image to the
// board's FTP server; the board installs it and restarts by itself. Boards
// older than 1.67 take the bare image as "image.bin"; newer ones take the
// package entry under its own name with the 4-byte tag in front.
#include "firmware/package.h"
#include "link/ftp_account.h"
#include "link/ftp_client.h"
#include "link/operator_host.h"

#include <QString>
#include <cstdint>
#include <functional>

namespace tempesta::firmware {

// The board's FTP account and port (link/ftp_account.h, where the workspace
// settings name it too).
using BoardFtpSettings = link::BoardFtpSettings;

// How long the waits of an upgrade take: one "second" of the install and
// restart waits, and the short pause after a logout. Tests shorten them.
struct UpgradePacing {
    int secondMs = 1000;
    int logoutPauseMs = 50;
};

namespace board {
inline constexpr uint32_t kNamedFormFrom = 65603;  // 1.67
inline constexpr char kBareName[] = "image.bin";
inline constexpr uint32_t kMaxRejectedBytes = 4095;  // an image must be larger
inline constexpr int kBareBarMax = 60;
inline constexpr int kNamedBarMax = 24;
inline constexpr int kSingleBarMax = 60;
inline constexpr int kSingleNamedBarMax = 33;
inline constexpr int kSendBufferBytes = 4096;
inline constexpr int kReadTimeoutMs = 30000;
inline constexpr int kLoginMs = 10000;
inline constexpr int kSendFileBufferBytes = 2048;
inline constexpr int kSendFileReadTimeoutMs = 120000;

inline constexpr char kProgrammingText[] = "Programming Linkbay Application Version ";
inline constexpr char kErrorPrefix[] = "!!! Error upgrading the Linkbay firmware, ";
inline constexpr char kCouldNotExtract[] = "could not extract file";
inline constexpr char kCouldNotConnect[] = "could not connect to the IP address";
inline constexpr char kCouldNotProgram[] = "could not program the firmware file";

inline constexpr char kCannotFindFile[] = "Cannot find the selected firmware file";
inline constexpr char kEthernetOnly[] = "Linkbay firmware must be programmed from the Ethernet port";
inline constexpr char kCannotLogin[] = "Cannot login to the Tempesta FTP server";
inline constexpr char kCorrupt[] = "Linkbay Firmware File is Corrupt";
inline constexpr char kUpgradeFailed[] = "Linkbay Firmware Upgrade Failed";
inline constexpr char kTransferOk[] = "File Transfer Succesful";
inline constexpr char kTransferFailed[] = "File Transfer Failed";
}  // namespace board

enum BoardStatus : int { kBoardProgrammed = 0, kBoardExtractFailed = 1, kBoardLoginFailed = 2, kBoardUploadFailed = 3 };

// The upgrade panel's memo and step bar, as the run routine reports into them.
struct BoardRunSink {
    std::function<void(const QString& line)> insertLine;  // at the top of the memo
    std::function<void(const QString& text)> stepLabel;
    std::function<void(int maximum, int position)> stepBar;
};

// What an upload left: the form and the name used, for the report and tests.
struct BoardUploadRecord {
    bool bare = false;
    QString remoteName;
    qint64 bytes = 0;
    bool ok = false;
};

// The upgrade run's routine: the bare form first for a board below 1.67,
// the named form otherwise or after a failed bare upload, then the install
// wait. Returns a BoardStatus.
int ProgramNetworkBoardRun(link::FtpClient& ftp, const BoardFtpSettings& account, const QString& packagePath,
                           const FileEntry& entry, int entryIndex, uint32_t boardVersion, const QString& tempFolder,
                           uint32_t address, const BoardRunSink& sink, const UpgradePacing& pacing,
                           std::vector<BoardUploadRecord>* uploads = nullptr);

// The single-file panel's routine: the package's entry (`entry` not null) or
// the operator's file. Messages go to the host when `showMessages`; the wait
// window's bar shows the steps. True when an upload completed.
bool ProgramNetworkBoardSingle(link::FtpClient& ftp, const BoardFtpSettings& account, link::OperatorHost& host,
                               uint32_t address, const QString& packagePath, const FileEntry* entry, bool showMessages,
                               const QString& tempFolder, const QString& filePath, uint32_t boardVersion,
                               const UpgradePacing& pacing, std::vector<BoardUploadRecord>* uploads = nullptr);

// The Debug tab's plain file send: the file under its own name.
bool SendFileToBoard(link::FtpClient& ftp, const BoardFtpSettings& account, link::OperatorHost& host, uint32_t address,
                     const QString& filePath);

// The entry as the bare form extracts it: named "image.bin", no tag prefix.
FileEntry BareFormOf(const FileEntry& entry);

}  // namespace tempesta::firmware
