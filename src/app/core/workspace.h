#pragma once
// The workspace: the folder that plays the part of the program folder, with
// the fixed folders and files the tool keeps there.
#include "link/ftp_account.h"

#include <QString>
#include <cstdint>

namespace tempesta::link {
class ComPortMap;
}  // namespace tempesta::link

namespace tempesta::app {

inline constexpr char kDefaultSiteName[] = "default_tempesta_config";
inline constexpr char kWorkspaceEnv[] = "TEMPESTA_WORKSPACE";
// A file of this name beside the program makes the install portable: the
// workspace is then the program's own folder.
inline constexpr char kPortableMarker[] = "tempesta-portable";

struct Workspace {
    QString root;  // ends with "/"
    QString programFile;

    // Environment variable, then a portable install, then the per-user data
    // folder ($XDG_DATA_HOME/tempesta or ~/.local/share/tempesta).
    static QString resolveRoot(const QString& programDir);
    static Workspace at(const QString& root, const QString& programFile = {});

    QString configDir() const { return root + "Configs/"; }
    QString archiveDir() const { return configDir() + "archive/"; }
    QString logDir() const { return root + "Logs/"; }
    QString debugDir() const { return root + "Debug/"; }
    QString homeConfig() const { return root + kDefaultSiteName + ".cfg"; }
    QString upgradeMarker() const { return root + "auVerUp.vup"; }
    QString siteDatabase() const { return root + "AUsites.dat"; }
    QString siteDatabasePrimary() const { return configDir() + "AUsys.cfg"; }
    QString lockFile() const { return root + ".tempesta-workspace.lock"; }
    // Scratch files (converted audio); never the process's working folder.
    QString tempDir() const { return root + "Temp/"; }
    // The workspace's own settings ("key = value" groups in an INI file).
    QString settingsFile() const { return root + "tempesta.ini"; }
    // The COM port map (link::ComPortMap's text).
    QString comPortsFile() const { return root + "comports.txt"; }

    // The COM port map from its file: a missing file leaves every port at its
    // default (true); a file that exists but cannot be read, too (false).
    bool loadComPorts(link::ComPortMap& map) const;
    // Replaces the file atomically with the ports that differ from their default.
    bool saveComPorts(const link::ComPortMap& map) const;

    // A workspace setting, or `fallback` when the file does not set it.
    QString setting(const QString& key, const QString& fallback = {}) const;
    // The audio converter: the "audio/converter" setting, else sox on PATH.
    QString audioConverter() const;
    // The network board's FTP account and port: the factory account unless
    // "ftp/user" and "ftp/password-file" (a file whose first line is the
    // password, so the secret stays out of the settings) say otherwise;
    // "ftp/port" (default 21).
    link::BoardFtpSettings boardFtp() const;
    // The package's temporary folder for extracted images.
    QString extractDir() const { return root + "tmpdat/"; }

    // Creates the folders; a folder that cannot be made is left to later
    // file operations to fail on.
    void createFolders() const;
};

// An exclusive hold on a workspace's files across processes: the window and
// any number of command-line runs may share one workspace, and each rewrites
// the home and site files from what it read. Every read-modify-write happens
// under this lock so that no writer undoes another's change unseen.
class WorkspaceLock {
public:
    // Waits up to `waitMs` for another holder to let go.
    WorkspaceLock(const Workspace& workspace, uint32_t waitMs);
    ~WorkspaceLock();
    WorkspaceLock(const WorkspaceLock&) = delete;
    WorkspaceLock& operator=(const WorkspaceLock&) = delete;

    bool held() const { return held_; }

private:
    int fd_ = -1;
    bool held_ = false;
};

}  // namespace tempesta::app
