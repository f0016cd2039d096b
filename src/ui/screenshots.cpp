/*
 * Saves numbered PNG pictures of the main window's visible tabs and their inner tabs, then of the
 * Utilities panels, and last of the editor dialogs and the wait window's ROM builder. It drives
 * the real widgets, switching tabs and clicking buttons, and lets Qt handle events before each
 * grab. One running count passes through the helpers and back: it numbers the files and is the
 * final result. The dialogs are filled from the window's configuration image, with default or
 * blank entries where some lists hold none.
 */
#include "ui/screenshots.h"

#include "ui/main_window.h"

#include "alerts/eas_fips.h"
#include "app/core/tool.h"
#include "config/county_config.h"
#include "config/dvs168_config.h"
#include "config/eas_config.h"
#include "config/ipdev_config.h"
#include "config/panorific_config.h"
#include "config/scte18_config.h"
#include "config/sections.h"
#include "config/snmp_config.h"
#include "config/user_config.h"
#include "ui/dialogs/add_counties_panel.h"
#include "ui/dialogs/eac_server_panel.h"
#include "ui/dialogs/endec_cfg_dialog.h"
#include "ui/dialogs/ipdev_cfg_dialog.h"
#include "ui/dialogs/scte18_recipient_panel.h"
#include "ui/dialogs/wait_dialog.h"
#include "ui/pages/config_models.h"
#include "ui/pages/recipient_editor.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QPixmap>
#include <QPushButton>
#include <QTabWidget>

#include <functional>
#include <vector>

namespace tempesta::ui {

namespace {

// The number is padded to two digits so that files sort in the order taken: 3 and "SCTE-18 /
// Recipient" give "03-scte-18-recipient.png".
QString FileName(int n, const QString& caption)
{
    // Captions carry spaces, slashes and underscores; a file name keeps
    // letters and digits, one hyphen between words.
    QString name;
    for (const QChar c : caption.simplified().toLower())
        name += c.isLetterOrNumber() ? c : QLatin1Char('-');
    // One replace pass is not enough: " / " becomes three hyphens, which the first pass turns into
    // two and the second into one.
    while (name.contains(QLatin1String("--")))
        name.replace(QLatin1String("--"), QLatin1String("-"));
    return QStringLiteral("%1-%2.png").arg(n, 2, 10, QLatin1Char('0')).arg(name);
}

// Showing a widget or switching a tab queues layout and paint events, and handling those can queue
// more, so a single pass might leave a half-drawn picture. Work that waits on a longer timer is
// not waited for.
void Settle()
{
    for (int i = 0; i < 5; ++i)
        QCoreApplication::processEvents();
}

using config::Section;

// The first entry in use of a list, else the list's default entry: the
// pictures show what the simulated unit holds where it holds something.
template <class InUse, class Default>
std::vector<uint8_t> FirstOr(std::span<const uint8_t> record, size_t count, size_t bytes,
                             std::function<std::span<const uint8_t>(size_t)> entry, InUse inUse, Default makeDefault)
{
    // The size test covers the whole list, so `entry` is never called on a record too short for
    // `count` entries; such a record falls through to the default.
    for (size_t i = 0; i < count && record.size() >= count * bytes; ++i) {
        const auto e = entry(i);
        if (inUse(e))
            return {e.begin(), e.end()};
    }
    // The buffer is zeroed before makeDefault runs, so bytes that it does not set are zero.
    std::vector<uint8_t> e(bytes, 0);
    makeDefault(e);
    return e;
}

// Every panel of the two editor windows, filled from the window's
// configuration, each shown, grabbed and hidden again.
int SaveDialogs(TTempestaWnd& window, const QString& folder, int written)
{
    const config::ConfigImage& image = window.tool().image();
    // `written` is this function's own copy of the running count, captured by reference. It grows
    // only when a file was saved, so a failed save leaves no gap: the next picture takes the same
    // number.
    auto save = [&](QWidget* w, const QString& caption) {
        Settle();
        if (w->grab().save(QDir(folder).filePath(FileName(written + 1, caption))))
            ++written;
    };

    Twnd_endec_cfg_gui& endec = *window.endecDialog();
    const auto events = image.record(Section::EventTable);
    endec.ShowEventSettings(0, config::event_table::entry(events, 0));
    save(&endec, QStringLiteral("Event Settings"));
    namespace ct = config::county_table;
    const auto counties = image.record(Section::CountyTable);
    // Collects the location numbers of the entries in use, skipping gaps in the table, so the
    // front of this list need not be table entry 0.
    std::vector<uint32_t> configured;
    for (size_t i = 0; i < ct::kEntryCount; ++i)
        if (ct::inUse(counties, i))
            configured.push_back(ct::locationNumber(counties, i));
    // The panel gets the whole list, but only its first number chooses the state below, by its
    // thousands: 48201 / 1000 is 48. With no county configured the picker is left as the panel
    // opened it.
    endec.ShowAddCounties(configured);
    // The picker on the state of the unit's first county.
    for (const alerts::StateRow& state : alerts::kStateTable)
        if (!configured.empty() && state.number == configured.front() / 1000)
            endec.addCountiesPanel()->states()->setCurrentText(
                QString::fromLatin1(state.name.data(), qsizetype(state.name.size())));
    save(&endec, QStringLiteral("Add Counties"));
    // With no county configured, the subdivisions panel opens with all parts and an empty name.
    const QString firstCounty =
        ct::inUse(counties, 0) ? grid_text::locationNameText(ct::locationNumber(counties, 0)) : QString();
    endec.ShowSubdivisions(configured.empty() ? ct::kAllParts : ct::parts(counties, 0), firstCounty);
    save(&endec, QStringLiteral("County Subdivisions"));
    namespace ua = config::user_accounts;
    const auto accounts = image.record(Section::UserAccounts);
    // Prefers account 1 and falls back to account 0 when 1 is not valid. The last argument below
    // follows this choice and is true only for account 0.
    const size_t user = ua::valid(accounts, 1) ? 1 : 0;
    endec.ShowUserAccount(ua::entry(accounts, user), RecipientCountyItems(image), false, user == 0);
    save(&endec, QStringLiteral("User Account"));
    endec.ShowStationMessage(image.record(Section::StationMessages));
    save(&endec, QStringLiteral("Station Message"));
    endec.hide();

    Twnd_ipdev_cfg_gui& ipdev = *window.ipdevDialog();
    // Both lists are built once and handed to the panels that follow.
    const QStringList places = RecipientCountyItems(image), users = RecipientUserItems(image);
    namespace dv = config::dvs168;
    const auto dvs = image.record(Section::Dvs168Config);
    ipdev.ShowEacServer(
        FirstOr(
            dvs, 16, dv::kEntryBytes, [&](size_t i) { return dv::entry(dvs, i); }, dv::inUse, dv::defaultEntry),
        places, users);
    save(&ipdev, QStringLiteral("EAC Evertz DCM Device"));
    // Opened for the EAC panel, so it has to come after ShowEacServer has filled that panel.
    ipdev.showLocations(ipdev.eacPanel());
    save(&ipdev, QStringLiteral("Locations and Users"));
    namespace ov = config::overlay;
    const auto overlay = image.record(Section::OverlayConfig);
    ipdev.ShowOverlayDevice(FirstOr(
                                overlay, ov::kDeviceBlocks, ov::kBlockBytes,
                                [&](size_t i) { return ov::block(overlay, i); }, ov::inUse, ov::defaultDevice),
                            places, QStringLiteral("Modify a Panorific Overlay Device"), users);
    save(&ipdev, QStringLiteral("Overlay Device"));
    namespace sc = config::scte18;
    const auto scte18 = image.record(Section::Scte18Config);
    ipdev.ShowScte18Recipient(FirstOr(
                                  scte18, sc::kEntryCount, sc::kEntryBytes,
                                  [&](size_t i) { return sc::entry(scte18, i); }, sc::inUse, sc::defaultEntry),
                              places, QStringLiteral("Modify a SCTE-18 Recipient"), 0, users);
    save(&ipdev, QStringLiteral("SCTE-18 Recipient"));
    // The exceptions and descriptors views are reached through the recipient panel's own buttons,
    // so that panel must be showing before each click.
    ipdev.scte18Panel()->exceptionsButton()->click();
    save(&ipdev, QStringLiteral("SCTE-18 Exceptions"));
    // Shows the recipient afresh, so the descriptors picture does not start from the state the
    // exceptions click left behind.
    ipdev.ShowScte18Recipient(FirstOr(
                                  scte18, sc::kEntryCount, sc::kEntryBytes,
                                  [&](size_t i) { return sc::entry(scte18, i); }, sc::inUse, sc::defaultEntry),
                              places, QStringLiteral("Modify a SCTE-18 Recipient"), 0, users);
    ipdev.scte18Panel()->editDescriptorButton()->click();
    save(&ipdev, QStringLiteral("SCTE-18 Descriptors"));
    namespace sn = config::snmp;
    const auto snmp = image.record(Section::SnmpConfig);
    // A server slot not in use is replaced by a default-constructed one, so the panel still has
    // something to show.
    ipdev.ShowSnmpServer(sn::serverInUse(snmp, 0) ? sn::server(snmp, 0) : sn::TrapServer{},
                         QStringLiteral("SNMP Server Settings"));
    save(&ipdev, QStringLiteral("SNMP Server"));
    namespace ip = config::ip_switch;
    const auto switches = image.record(Section::IpSwitchConfig);
    ipdev.ShowIpSwitch(ip::deviceInUse(switches, 0) ? ip::device(switches, 0) : ip::Device{}, places, users);
    save(&ipdev, QStringLiteral("IP Switch"));
    ipdev.hide();

    // The wait window's ROM builder panel, as Compile ROM File opens it.
    TwndTempestamsg& wait = *window.waitDialog();
    wait.showPanel(TwndTempestamsg::Panel::RomBuilder);
    wait.show();
    save(&wait, QStringLiteral("ROM Builder"));
    wait.hide();
    // Takes the ROM builder panel out again once the window is hidden, so that it does not stay
    // selected for the window's next use.
    wait.showPanel(TwndTempestamsg::Panel::None);
    return written;
}

// The panels the Utilities page lays over itself, each opened by its button.
int SaveUtilityPanels(TTempestaWnd& window, const QString& folder, int written)
{
    QTabWidget* pages = window.pgcMain();
    // The page is found by object name, so reordering the tabs does not matter here. If no page
    // has that name, the current tab stays in front.
    for (int i = 0; i < pages->count(); ++i)
        if (pages->widget(i)->objectName() == QLatin1String("tab_utilities"))
            pages->setCurrentIndex(i);
    // Pairs of object names, button first and then the panel it opens. Both are looked up at run
    // time, so renaming a widget without changing this table silently loses its picture.
    const std::pair<const char*, const char*> panels[] = {
        {"btnEncoder", "pnlEncoder"},
        {"btnUtilA", "pnlUtilA"},
        {"btnCGtests", "pnlCGutil"},
        {"btn_open_cap_debug", "panel_cap_debug"},
        {"btn_flash_firmware", "panel_burn_firmware"},
        {"btnAbout", "pnlAbout"},
    };
    for (const auto& [button, panel] : panels) {
        auto* b = window.findChild<QPushButton*>(QString::fromLatin1(button));
        // A button that is missing, hidden or disabled is passed over; the CAP button, for one,
        // shows only in debug mode.
        if (!b || b->isHidden() || !b->isEnabled())
            continue;
        b->click();
        Settle();
        QWidget* p = window.findChild<QWidget*>(QString::fromLatin1(panel));
        // The click may have opened nothing, and a picture of the bare page under the panel's name
        // would mislead.
        if (!p || !p->isVisible())
            continue;
        // The panel's object name becomes part of the file name: as picture 12, panel_cap_debug
        // gives "12-utilities-panel-cap-debug.png".
        if (window.grab().save(QDir(folder).filePath(FileName(written + 1, QStringLiteral("Utilities ") + panel))))
            ++written;
        // Hidden even when the save failed, so that this panel does not cover the next one.
        p->hide();
    }
    return written;
}

}  // namespace

// Returns how many pictures were saved, or -1 when the folder cannot be made. Failed saves are
// only left out of the count. Files of the same name are overwritten, while others already in the
// folder stay.
int SaveScreenshots(TTempestaWnd& window, const QString& folder)
{
    if (!QDir().mkpath(folder))
        return -1;
    QTabWidget* pages = window.pgcMain();
    int written = 0;
    for (int i = 0; i < pages->count(); ++i) {
        // Hidden tabs take no number, so a page's file number depends on which tabs are visible.
        if (!pages->isTabVisible(i))
            continue;
        pages->setCurrentIndex(i);
        Settle();
        if (window.grab().save(QDir(folder).filePath(FileName(written + 1, pages->tabText(i)))))
            ++written;
        // Pages with tabs of their own show each of them too.
        for (QTabWidget* inner : pages->widget(i)->findChildren<QTabWidget*>()) {
            // The page's own picture already shows one of these tabs; it is taken again here under
            // its full caption. The search for inner tab widgets goes through all levels, and each
            // is left on its last tab.
            for (int j = 0; j < inner->count(); ++j) {
                inner->setCurrentIndex(j);
                Settle();
                const QString caption = pages->tabText(i) + QLatin1Char(' ') + inner->tabText(j);
                if (window.grab().save(QDir(folder).filePath(FileName(written + 1, caption))))
                    ++written;
            }
        }
    }
    // Each helper takes the count so far and returns the new total, not its own share, so the
    // result is assigned and not added.
    written = SaveUtilityPanels(window, folder, written);
    written = SaveDialogs(window, folder, written);
    pages->setCurrentIndex(0);
    return written;
}

}  // namespace tempesta::ui
