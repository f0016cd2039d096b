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

namespace tempesta::app {

inline constexpr int kSiteNameMaxChars = 30;
inline constexpr int kMaxListedSites = 4096;

// Removes control characters, " ' . / : \ ` DEL and every byte of 128 or above;
// a result shorter than 2 characters becomes empty.
QString CleanSiteName(const QString& text);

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

    void SetSitePaths(const QString& name);
    QStringList ListSites() const;
    void SwitchSite(const QString& name);

    // Writes the changed sections into the site's file (and MainInfo into the
    // home file). A failure keeps the flags and is reported to the operator.
    config::SaveChangesResult saveChanges();
    // Marks a section edited: its flag, the image's unsaved flag, the reminder.
    void markEdited(config::Section s);

    enum class AddResult { Added, Unchanged, Invalid, AdvancedUpgrade };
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

private:
    void disconnect();
    void storeSiteName(const QString& name);
    bool writeWholeConfig(const QString& path);
    void writeMainInfoHome();
    void loadAtStartup(const QString& path);

    Workspace ws_;
    config::ConfigImage image_;
    QString siteName_;
    QString configPath_, eventLogPath_, receiveLogPath_;
    bool startingUp_ = true;
    bool siteSwitching_ = false;
    bool reminderVisible_ = false;
};

}  // namespace tempesta::app
