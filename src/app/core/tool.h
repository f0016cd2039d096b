#pragma once
// The tool's headless core: workspace, the current site and its files, the
// configuration image, start-up and the site operations. The main window and
// the command-line program both drive this; neither duplicates its rules.
#include "app/core/workspace.h"
#include "config/config_file.h"
#include "config/sections.h"

#include <QObject>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <span>
#include <vector>

namespace tempesta::app {

inline constexpr int kSiteNameMaxChars = 30;
inline constexpr int kMaxListedSites = 4096;

// Removes control characters, " ' . / : \ ` DEL and every byte of 128 or above;
// a result shorter than 2 characters becomes empty.
QString CleanSiteName(const QString& text);
// A name may name a site's files only when cleaning leaves it as it is and it
// has at most 30 characters: names read from files are not trusted.
bool IsUsableSiteName(const QString& name);
// The window's rule for a chosen import or export file name.
bool IsUsableChosenFileName(const QString& chosen);

// One connection setting (of MainInfo) whose value differs between two
// records, as the operator reads it. A password is never given as text, only
// whether one is remembered.
struct ConnectionChange {
    QString setting, before, after;
};
std::vector<ConnectionChange> ConnectionChanges(std::span<const uint8_t> before, std::span<const uint8_t> after);

// How long a second writer waits for the workspace before giving up.
inline constexpr uint32_t kWorkspaceLockWaitMs = 10000;

class Tool : public QObject {
    Q_OBJECT
public:
    explicit Tool(Workspace workspace, QObject* parent = nullptr);

    const Workspace& workspace() const { return ws_; }
    config::ConfigImage& image() { return image_; }

    // Current site: its name ("" for the default site) and file paths.
    QString siteName() const { return siteName_; }
    QString configPath() const { return configPath_; }
    QString eventLogPath() const { return eventLogPath_; }
    QString receiveLogPath() const { return receiveLogPath_; }

    bool startingUp() const { return startingUp_; }
    bool siteSwitching() const { return siteSwitching_; }
    bool reminderVisible() const { return reminderVisible_; }
    void setReminderVisible(bool visible);

    // Start-up up to the first showing of the window.
    void formCreate();
    void formShow();
    // End of run: close links (done by the owner) and save what changed.
    config::SaveChangesResult formDestroy();

    // Sets the current site's paths and returns the name now current: a name
    // that cannot name files falls back to "default_tempesta_config" (with a
    // notice), never to a path outside the workspace.
    QString SetSitePaths(const QString& name);
    QStringList ListSites() const;
    // False when the workspace stayed busy; nothing changed then.
    bool SwitchSite(const QString& name);

    // Writes the changed sections into the site's file (and MainInfo into the
    // home file). A failure keeps the flags and is reported to the operator.
    config::SaveChangesResult saveChanges();
    // Marks a section edited: its flag, the image's unsaved flag, the reminder.
    void markEdited(config::Section s);

    // Failed: the name was good but the site could not be written; the tool
    // stays on the site it was on, as it was.
    enum class AddResult { Added, Unchanged, Invalid, AdvancedUpgrade, Failed };
    AddResult addSite(const QString& typedName);
    AddResult modifySite(const QString& typedName);

    // Deletes the sites' files; switches to the default-named site when the
    // current one was among them. Returns the names whose files were removed.
    QStringList deleteSites(const QStringList& names);

    enum class ImportResult { Imported, NotReadable, Failed };
    ImportResult importConfig(const QString& file);
    // The export target after the name rules ("backup.txt" -> "backup.cfg").
    static QString exportTarget(const QString& chosen);
    bool exportConfig(const QString& chosen, QString* writtenTo = nullptr);

    // Converts the older site database into sites. Returns how many sites
    // were written.
    int ImportSiteDatabase(const QString& databaseFile, bool archive);

    // Text for the Logs page: the event log, or the receive log.
    QString logText(bool receiveLog) const;

    void setLockWaitMs(uint32_t ms) { lockWaitMs_ = ms; }

    // Callers that own a device link install this; every site change
    // disconnects first.
    std::function<void()> disconnectLink;
    // Called when the views must show the configuration again.
    std::function<void()> refreshViews;
    // Called before MainInfo is saved, so the connection controls reach it.
    std::function<void()> takeConnectionSettings;

signals:
    void siteShown(const QString& name);
    void reminderChanged(bool visible);
    // A save failed; the text says which sections stay unsaved.
    void saveFailed(const QString& message);
    // Something the operator must know that is not a failed save (a name
    // that was refused, a damaged file left alone).
    void notice(const QString& title, const QString& message);

private:
    // Holds the workspace lock for the scope; nests within one Tool.
    class Exclusive {
    public:
        explicit Exclusive(Tool& tool);
        ~Exclusive();
        bool held() const { return tool_.lock_ && tool_.lock_->held(); }

    private:
        Tool& tool_;
    };
    QString busyText(const QString& what) const;
    bool reportBusy(const QString& what);

    void disconnect();
    void storeSiteName(const QString& name);
    bool writeWholeConfig(const QString& path);
    void writeMainInfoHome();
    // Loads a file that is about to be written back whole. False when the
    // file exists, cannot be read and could not be moved aside: it must not
    // be written then.
    bool loadAtStartup(const QString& path);
    bool moveAside(const QString& path);
    struct SiteState {
        QString name;
        std::vector<uint8_t> mainInfo;
        bool mainInfoChanged = false;
        bool unsaved = false;
    };
    SiteState siteState() const;
    void restoreSiteState(const SiteState& state);
    bool becomeSite(const QString& name);

    Workspace ws_;
    config::ConfigImage image_;
    QString siteName_;
    QString configPath_, eventLogPath_, receiveLogPath_;
    bool startingUp_ = true;
    bool siteSwitching_ = false;
    bool reminderVisible_ = false;
    uint32_t lockWaitMs_ = kWorkspaceLockWaitMs;
    int lockDepth_ = 0;
    std::unique_ptr<WorkspaceLock> lock_;
};

}  // namespace tempesta::app
