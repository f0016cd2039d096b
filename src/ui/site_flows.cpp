/*
 * Asks the operator which stored system to open, delete, add or modify, or which configuration
 * file to read or write, and hands the answer to the tool. The wait window serves all three flows,
 * so each sets the texts and parts it needs. Selecting and adding block in waitUntil until
 * siteAcceptState leaves 0: a negative value means cancel, a positive one accept. The pages are
 * disabled on entry, and every way out hides the wait window and enables them again.
 */
#include "ui/site_flows.h"

#include "ui/dialogs/wait_dialog.h"

#include "app/core/tool.h"
#include "common/wait.h"
#include "config/sections.h"
#include "link/operator_host.h"

#include <QApplication>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>

namespace tempesta::ui {

// Deleting and switching share one list and one wait. The texts of the highlighted rows are what
// the tool receives: all of them for a deletion, the first one for a switch.
void SiteFlows::selectSite(bool deleteMode)
{
    // The hook is optional, hence the test. It runs before the save and before the current site
    // can be replaced or deleted.
    if (c_.tool.disconnectLink)
        c_.tool.disconnectLink();
    c_.pages->setEnabled(false);
    c_.tool.saveChanges();

    auto* list = c_.wait->siteList();
    c_.wait->siteAccept()->setText(deleteMode ? QStringLiteral("DELETE") : QStringLiteral("ACCEPT"));
    c_.wait->siteCancel()->setText(deleteMode ? QStringLiteral("EXIT") : QStringLiteral("CANCEL"));
    c_.wait->siteTitle()->setText(deleteMode ? QStringLiteral("Delete Tempesta Systems")
                                             : QStringLiteral("Select an Tempesta System"));
    // Several systems can be deleted in one go, but only one can be opened.
    list->setSelectionMode(deleteMode ? QAbstractItemView::ExtendedSelection : QAbstractItemView::SingleSelection);
    list->clear();
    list->addItems(c_.tool.ListSites());
    list->show();
    // The name box and its label sit on the same panel as the list, and addSite leaves them shown,
    // so they are hidden here each time.
    c_.wait->siteName()->hide();
    c_.wait->siteNameLabel()->hide();
    c_.wait->showPanel(TwndTempestamsg::Panel::Sites);
    // Must be zeroed before the wait: an answer left from an earlier question would end it at
    // once.
    c_.wait->siteAcceptState = 0;
    c_.wait->show();

    waitUntil([this] { return c_.wait->siteAcceptState != 0; });

    // Shared by the three exits below, so that none leaves the pages disabled or the site panel
    // showing.
    auto finish = [this] {
        c_.wait->hide();
        c_.wait->showPanel(TwndTempestamsg::Panel::None);
        c_.pages->setEnabled(true);
    };
    if (c_.wait->siteAcceptState < 0) {
        finish();
        return;
    }
    // The question comes up in delete mode alone, since && stops at a false deleteMode. Any answer
    // but Ok leaves the sites as they are.
    if (deleteMode &&
        c_.host.message(
            QStringLiteral("Delete Tempesta System"),
            QStringLiteral("Deleting an Tempesta System will Remove All of\nthe Configuration and Log Files "
                           "for that System.\nSelect \"OK\" to Continue, or Cancel to Abort."),
            link::OperatorHost::Buttons::OkCancel,
            link::OperatorHost::Icon::Warning) != link::OperatorHost::Answer::Ok) {
        finish();
        return;
    }
    QStringList selected;
    for (int i = 0; i < list->count(); ++i)
        if (list->item(i)->isSelected())
            selected << list->item(i)->text();
    // With no row highlighted, a switch does nothing and the current site stays, while a deletion
    // passes the tool an empty list.
    if (deleteMode)
        c_.tool.deleteSites(selected);
    else if (!selected.isEmpty())
        c_.tool.SwitchSite(selected.first());
    finish();
}

// Add starts with an empty name box, Modify with the current name. The window stays up while names
// are refused, and closes on cancel or on any other result.
void SiteFlows::addSite(bool modifyMode)
{
    if (c_.tool.disconnectLink)
        c_.tool.disconnectLink();
    c_.pages->setEnabled(false);
    c_.tool.saveChanges();

    c_.wait->siteAccept()->setText(QStringLiteral("ACCEPT"));
    c_.wait->siteCancel()->setText(QStringLiteral("CANCEL"));
    c_.wait->siteTitle()->setText(modifyMode ? QStringLiteral("Modify an Tempesta System")
                                             : QStringLiteral("Add a New Tempesta System"));
    c_.wait->siteName()->setText(modifyMode ? c_.tool.siteName() : QString());
    // The reverse of selectSite, which leaves the list shown and the name box hidden.
    c_.wait->siteList()->hide();
    c_.wait->siteName()->show();
    c_.wait->siteNameLabel()->show();
    c_.wait->showPanel(TwndTempestamsg::Panel::Sites);
    c_.wait->siteAcceptState = 0;
    c_.wait->show();
    c_.wait->siteName()->setFocus();

    // Taken before the tool adds anything, because the note at the end must name the site the
    // settings came from, not the new one.
    const QString source =
        c_.tool.siteName().isEmpty() ? QString::fromLatin1(app::kDefaultSiteName) : c_.tool.siteName();
    bool added = false;
    for (;;) {
        waitUntil([this] { return c_.wait->siteAcceptState != 0; });
        if (c_.wait->siteAcceptState < 0)
            break;
        const QString typed = c_.wait->siteName()->text();
        const auto r = modifyMode ? c_.tool.modifySite(typed) : c_.tool.addSite(typed);
        // Stays false for a modification whatever the result, so the note and the jump to the
        // address field follow a real addition only.
        added = !modifyMode && r == app::Tool::AddResult::Added;
        // The typed text was a command and not a site name: the button is revealed and the flow
        // ends without a note.
        if (r == app::Tool::AddResult::AdvancedUpgrade) {
            c_.revealFlashFirmware();
            break;
        }
        // Invalid is the one result that goes round the loop again.
        if (r != app::Tool::AddResult::Invalid)
            break;
        c_.host.message(QStringLiteral("ADD Tempesta System Error"),
                        QStringLiteral("The Tempesta System Could Not be Added.  Verify that a\nValid Name is Entered, "
                                       "Duplicate Names Are Not Allowed."),
                        link::OperatorHost::Buttons::Ok, link::OperatorHost::Icon::Error);
        c_.wait->siteName()->clear();
        // Without this the old accept would still stand, and the next waitUntil would return at
        // once with the cleared name.
        c_.wait->siteAcceptState = 0;
    }
    c_.wait->hide();
    c_.wait->showPanel(TwndTempestamsg::Panel::None);
    c_.pages->setEnabled(true);
    if (!added)
        return;
    // A new site usually is another unit: its address is the first thing to
    // change, and the operator must see whose settings these are.
    if (c_.note)
        c_.note(QStringLiteral("Connection settings copied from %1; the password was not copied.").arg(source));
    // Comes after the pages are enabled, since Qt gives no keyboard focus to a disabled widget.
    if (c_.selectAddress)
        c_.selectAddress();
}

// The imported file brings its own link settings: an operator who does not
// notice connects to another unit, or to none.
void SiteFlows::showConnectionChanges(const std::vector<uint8_t>& before)
{
    // The old bytes are compared with the record as it stands in the tool's image, so this must
    // run after the import.
    const auto changes = app::ConnectionChanges(before, c_.tool.image().record(config::Section::MainInfo));
    QString text;
    if (changes.empty()) {
        text = QStringLiteral("The imported configuration did not change any connection settings.");
    } else {
        text = QStringLiteral("The imported configuration changed these connection settings:\n");
        // A setting X that went from 1 to 2 gives the line "X: 1 → 2". One arg() call takes all
        // four parts, so a "%2" inside a value is not itself replaced.
        for (const auto& ch : changes)
            text += QStringLiteral("\n%1: %2 %3 %4").arg(ch.setting, ch.before, QChar(0x2192), ch.after);
    }
    c_.host.message(QStringLiteral("Configuration Imported"), text, link::OperatorHost::Buttons::Ok,
                    link::OperatorHost::Icon::Information);
}

void SiteFlows::importConfig(bool exportMode)
{
    c_.pages->setEnabled(false);
    const QString folder = lastFolder_.isEmpty() ? c_.tool.workspace().configDir() : lastFolder_;
    const QString chosen =
        exportMode ? c_.host.saveFileName(QStringLiteral("Export Tempesta Configuration"),
                                          QStringLiteral("Tempesta Configuration Files (*.cfg)"), folder)
                   : c_.host.openFileName(QStringLiteral("Import Tempesta Configuration"),
                                          QStringLiteral("Tempesta Configuration Files (*.cfg *.dat)"), folder);
    // A cancelled dialog returns an empty name and must not wipe the remembered folder.
    if (!chosen.isEmpty())
        lastFolder_ = QFileInfo(chosen).absolutePath();

    if (exportMode) {
        // The message is for a failed write; a name that is refused beforehand ends the export
        // without one.
        if (app::IsUsableChosenFileName(chosen) && !c_.tool.exportConfig(chosen))
            c_.host.message(QStringLiteral("Configuration File Error"),
                            QStringLiteral("Error Writing Tempesta Configuration File."),
                            link::OperatorHost::Buttons::Ok, link::OperatorHost::Icon::Error);
    } else if (!app::IsUsableChosenFileName(chosen) || !QFileInfo(chosen).isFile()) {
        // An empty name means the dialog was cancelled, which is no error.
        if (!chosen.isEmpty())
            c_.host.message(QStringLiteral("Configuration File Error"),
                            QStringLiteral("Error Opening Tempesta Configuration File."),
                            link::OperatorHost::Buttons::Ok, link::OperatorHost::Icon::Error);
    } else if (QFileInfo(chosen).fileName() == QLatin1String("AUsites.dat")) {
        // Reached when the name without its folder is exactly AUsites.dat. Such a file touches
        // many systems, so the operator confirms first.
        const auto a = c_.host.message(
            QStringLiteral("Warning - Import Multiple Configurations"),
            QStringLiteral(" The selected file is a database of multiple Encoder/Decoder systems. \n\n This Operation "
                           "will import configurations for all referenced Encoder/Decoder systems.  \n\n Select OK "
                           "to Continue Importing -or- Cancel to Abort the Import Process. "),
            link::OperatorHost::Buttons::OkCancel, link::OperatorHost::Icon::Warning);
        if (a == link::OperatorHost::Answer::Ok) {
            c_.wait->setMessage(QStringLiteral("... Wait a Moment ...\nImporting Encoder/Decoder Configurations"));
            c_.wait->showPanel(TwndTempestamsg::Panel::None);
            c_.wait->show();
            // Lets the window paint its message before the import call holds up the event loop.
            QApplication::processEvents();
            c_.tool.importConfig(chosen);
        }
    } else {
        const auto mainInfo = c_.tool.image().record(config::Section::MainInfo);
        // A copy of the bytes is needed, because the import changes the image they come from.
        const std::vector<uint8_t> before(mainInfo.begin(), mainInfo.end());
        if (c_.tool.importConfig(chosen) == app::Tool::ImportResult::Imported)
            showConnectionChanges(before);
    }
    // All branches meet here, whether or not the wait window was shown.
    c_.wait->setMessage(TwndTempestamsg::kRestMessage);
    c_.wait->hide();
    c_.pages->setEnabled(true);
}

}  // namespace tempesta::ui
