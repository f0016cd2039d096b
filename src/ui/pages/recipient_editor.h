#pragma once
// Add and Edit of the recipient and server lists (overlay devices,
// EAC/Evertz/DCM, SCTE-18, SNMP servers, IP switches): one run of the
// editor window per command, the same steps for every list. A list is a row
// of texts and limits plus the few calls that know its record; the steps
// themselves (capacity, the wait for the operator, validation with the
// window still open, the store and the changed mark) are written once here.
#include "ui/pages/config_page_context.h"

#include "alerts/ops/recipient_test.h"
#include "config/sections.h"

#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <vector>

class QPushButton;
class QTableView;
class QWidget;

namespace tempesta::ui {

class Twnd_ipdev_cfg_gui;

struct RecipientListTexts {
    size_t capacity = 0;
    const char* limitText = "";
    const char* limitTitle = "";
    const char* addTitle = "";  // the editor's title for a new entry ("" : the editor's own)
    const char* modifyTitle = "";
    const char* rejectText = "";
    const char* rejectAddTitle = "";
    const char* rejectModifyTitle = "";
    const char* errorAddText = "";
    const char* errorModifyText = "";
    // The wait window's text while Delete rewrites the record ("" : no wait
    // window, the remove is quick).
    const char* removeWaitText = "";
};

// What a list's editor does with its record. `place` is the entry's place in
// the list, -1 for a new one.
struct RecipientListCalls {
    config::Section section = config::Section::OverlayConfig;
    std::function<bool(std::span<const uint8_t> record, int place)> hasEntry;
    std::function<size_t(std::span<const uint8_t> record)> entriesInUse;
    // Fills the editor with the entry at `place` (the default entry for -1)
    // and shows it under `title`.
    std::function<void(Twnd_ipdev_cfg_gui& dialog, const config::ConfigImage& image, int place, const QString& title)>
        show;
    std::function<bool(Twnd_ipdev_cfg_gui& dialog, std::span<const uint8_t> record, int place)> validate;
    // The entry as the editor holds it, sanitized, in the record module's
    // own form for `store`.
    std::function<std::vector<uint8_t>(Twnd_ipdev_cfg_gui& dialog, std::span<const uint8_t> record, int place)> read;
    // A limit besides the capacity (the EAC/Evertz/DCM kinds): the message
    // and title to refuse the entry with, or empty when it may go.
    std::function<std::pair<QString, QString>(std::span<const uint8_t> record, int place,
                                              const std::vector<uint8_t>& entry)>
        otherLimit;
    // Stores the entry at `place` or at the first free place (-1); the place
    // used, or -1 when nothing was stored.
    std::function<int(std::span<uint8_t> record, const std::vector<uint8_t>& entry, int place)> store;
    // Removes the entry at `place`, the later ones moving up (the list pages' Delete).
    std::function<void(std::span<uint8_t> record, int place)> remove;
    // The entry at `place` as the target of the list page's Test.
    std::function<alerts::RecipientTarget(const config::ConfigImage& image, int place)> target;
};

struct RecipientList {
    RecipientListTexts texts;
    RecipientListCalls calls;
};

// Add (place -1) or Edit of one entry. Returns the place stored, or -1 when
// nothing changed. Runs `changed` after a store that changed the record.
int EditRecipient(const RecipientList& list, ConfigPageContext& context, Twnd_ipdev_cfg_gui& dialog, int place,
                  const std::function<void()>& changed);

// The five lists.
const RecipientList& OverlayDeviceList();
const RecipientList& EacDeviceList();
const RecipientList& Scte18RecipientList();
const RecipientList& SnmpServerList();
const RecipientList& IpSwitchList();

// SCTE-18 settings groups. "Add to Group": a new recipient that starts from
// the one at `place` with its own fields (name, address, port 5050, its
// locations) reset, in the same group. "Edit Group": the group settings of
// the one at `place` (group 1-31), stored into every member of the group,
// each keeping its own fields. Both return true when the record changed.
bool AddToScte18Group(ConfigPageContext& context, Twnd_ipdev_cfg_gui& dialog, int place);
bool EditScte18Group(ConfigPageContext& context, Twnd_ipdev_cfg_gui& dialog, int place);

// The place of the grid's selected row when it holds an entry of the list,
// else -1.
int SelectedEntry(const RecipientList& list, const config::ConfigImage& image, const QTableView* grid);

// The context's recipient editor, or one of the page's own (made once).
Twnd_ipdev_cfg_gui& IpdevDialogFor(ConfigPageContext& context, QWidget* page);

// Add, Edit, a double-click (on a row: edit; below the rows: add) and, with
// `enterEdits`, the Enter key of a list page, all through EditRecipient. The
// grid's keys are the entries' places. `after` runs after every store that
// changed the record (the page refreshes and shows the strip). A page that
// hands its gestures to a hook of its own passes it as `gestureHook`: the
// hook is set to the editor and no gesture filter of ours is installed.
void ConnectRecipientEditor(ConfigPageContext& context, QWidget* page, QTableView* grid, QPushButton* add,
                            QPushButton* edit, const RecipientList& list, std::function<void(int place)> after,
                            std::function<void(int place)>* gestureHook = nullptr);

// The location and user choices every recipient editor offers: the encoder's
// county items, then the users as "Name, (00501)", as the Users page lists them.
QStringList RecipientCountyItems(const config::ConfigImage& image);
QStringList RecipientUserItems(const config::ConfigImage& image);

}  // namespace tempesta::ui
