/*
 * Gathers the configuration editors as panels of a single window. Each Show call loads its panel
 * first and then puts it in front with the answer reset, so the operator does not see the previous
 * record. The matching Read or Validate call goes straight to the panel and does not check which
 * panel is in front or what was answered; the caller keeps that order. The county picker differs,
 * as its result is a finished plan and not a set of controls to read.
 */
#include "ui/dialogs/endec_cfg_dialog.h"

#include "ui/dialogs/add_counties_panel.h"
#include "ui/dialogs/event_settings_panel.h"
#include "ui/dialogs/station_message_panel.h"
#include "ui/dialogs/subdivisions_panel.h"
#include "ui/dialogs/user_account_panel.h"
#include "ui/pages/config_page_context.h"

#include <QPushButton>
#include <QStackedWidget>

namespace tempesta::ui {

Twnd_endec_cfg_gui::Twnd_endec_cfg_gui(QWidget* parent) : EditorWindow(parent, {}, false)
{
    setObjectName("Twnd_endec_cfg_gui");

    // The stack exists already, made by the base constructor. As parent it owns the panels, so the
    // raw pointers need no delete.
    eventPanel_ = new EventSettingsPanel(panels());
    answerWith(eventPanel_, eventPanel_->acceptButton(), eventPanel_->cancelButton());

    // The picker answers once it has worked out what to add, so its ACCEPT
    // (and the list's double-click and Enter) set the answer themselves.
    addCountiesPanel_ = new AddCountiesPanel(panels());
    answerWith(addCountiesPanel_, nullptr, addCountiesPanel_->cancelButton());
    addCountiesPanel_->accepted = [this] {
        // Only a result of 1 leaves something to store; any other plan answers Cancel, and the
        // caller needs no case for an empty list.
        setAnswer(addCountiesPanel_->plan().result == 1 ? EditorAnswer::Accept : EditorAnswer::Cancel);
    };
    addCountiesPanel_->limitMessage = [this](const QString& text) { say(text, Tone::Information); };

    subdivisionsPanel_ = new SubdivisionsPanel(panels());
    answerWith(subdivisionsPanel_, subdivisionsPanel_->acceptButton(), subdivisionsPanel_->cancelButton());
    userPanel_ = new UserAccountPanel(panels());
    answerWith(userPanel_, userPanel_->acceptButton(), userPanel_->cancelButton());
    stationPanel_ = new StationMessagePanel(panels());
    answerWith(stationPanel_, stationPanel_->acceptButton(), stationPanel_->cancelButton());
    // Test ends the wait as well, so a caller that goes on with the same panel has to set the
    // answer back to Pending before it waits again.
    connect(stationPanel_->testButton(), &QPushButton::clicked, this, [this] { setAnswer(EditorAnswer::Test); });
    setFixedSize(kDefaultSize);
}

void Twnd_endec_cfg_gui::ShowEventSettings(int entryIndex, std::span<const uint8_t> entryBytes)
{
    eventPanel_->show(entryIndex, entryBytes);
    QSize size = kDefaultSize;
    // Entries with a custom code row get 460 by 400, that is 380 + 20; `size` is a copy, so the
    // next entry starts from the default again.
    if (EventSettingsPanel::hasCustomCode(entryIndex))
        size.rheight() += kCustomCodeExtraHeight;
    showPanel(eventPanel_, size);
}

bool Twnd_endec_cfg_gui::ReadEventSettings(int entryIndex, std::span<uint8_t> entry) const
{
    return eventPanel_->read(entryIndex, entry);
}

void Twnd_endec_cfg_gui::ShowAddCounties(std::vector<uint32_t> configuredLocations)
{
    addCountiesPanel_->show(std::move(configuredLocations));
    showPanel(addCountiesPanel_, kBigSize);
}

// Returns a copy, so the caller's list does not change when the picker is used again.
std::vector<uint32_t> Twnd_endec_cfg_gui::AddedCounties() const { return addCountiesPanel_->plan().added; }

void Twnd_endec_cfg_gui::ShowSubdivisions(uint16_t parts, const QString& county)
{
    subdivisionsPanel_->show(parts, county);
    showPanel(subdivisionsPanel_, kDefaultSize);
}

uint16_t Twnd_endec_cfg_gui::ReadSubdivisions() const { return subdivisionsPanel_->parts(); }

void Twnd_endec_cfg_gui::ShowUserAccount(std::span<const uint8_t> entry, const QStringList& countyItems,
                                         bool mayShowSecrets, bool administrator)
{
    userPanel_->show(entry, countyItems, mayShowSecrets, administrator);
    showPanel(userPanel_, kBigSize);
}

bool Twnd_endec_cfg_gui::ValidateUserAccount(std::span<const uint8_t> accounts, int index) const
{
    return userPanel_->validate(accounts, index);
}

void Twnd_endec_cfg_gui::ReadUserAccount(bool administrator, std::span<uint8_t> entry) const
{
    userPanel_->read(administrator, entry);
}

void Twnd_endec_cfg_gui::ShowStationMessage(std::span<const uint8_t> record)
{
    stationPanel_->show(record);
    showPanel(stationPanel_, kDefaultSize);
}

void Twnd_endec_cfg_gui::ReadStationMessage(std::span<uint8_t> record) const { stationPanel_->read(record); }

Twnd_endec_cfg_gui* EndecDialogFor(ConfigPageContext& context, QWidget* page)
{
    // The first call makes the window and later calls with the same context get it back. Its
    // parent is `page`, which deletes it, so the context must not be used for this after the page
    // is gone.
    if (!context.endecDialog)
        context.endecDialog = new Twnd_endec_cfg_gui(page);
    return context.endecDialog;
}

}  // namespace tempesta::ui
