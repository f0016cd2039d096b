// The event settings editor of the Encoder/Decoder Configuration window: what
// it shows for hand-written entry bytes, the bytes it reads back (only its own
// fields changed), and Edit Event / double-click on the Events page answered
// with ACCEPT or CANCEL.
#include "app/core/tool.h"
#include "config/eas_config.h"
#include "config/sections.h"
#include "link/operator_host.h"
#include "ui/dialogs/endec_cfg_dialog.h"
#include "ui/dialogs/event_settings_panel.h"
#include "ui/pages/config_models.h"
#include "ui/pages/config_page_context.h"
#include "ui/pages/events_page.h"
#include "ui/pages/view_binding.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTableView>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest/QTest>
#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <string_view>
#include <utility>
#include <vector>

using namespace tempesta;
using config::Section;

namespace {

// One EventTable entry is 24 bytes: code (short string of 3) at 0, flags 4
// (bit 0 enabled, bit 1 send automatically), class 5, delay minutes 6,
// level 7, bytes 8-10, SCTE-18 priority 11, custom code flag 12, then 11
// bytes of fixed text.
constexpr size_t kEntry = 24;
using Entry = std::array<uint8_t, kEntry>;

Entry MakeEntry(std::string_view code, uint8_t flags, uint8_t delay, uint8_t priority, uint8_t custom)
{
    Entry e{};
    e[0] = uint8_t(code.size());
    std::copy(code.begin(), code.end(), e.begin() + 1);
    e[4] = flags;
    e[5] = 0x2D;
    e[6] = delay;
    e[7] = 2;
    e[11] = priority;
    e[12] = custom;
    return e;
}

// Every byte the editor must leave alone holds something unusual, so a
// read-back that rebuilds the entry instead of editing it shows.
Entry Cluttered(std::string_view code, uint8_t custom)
{
    Entry e = MakeEntry(code, 0xF5, 3, 9, custom);
    e[5] = 0x11;
    e[7] = 2;
    e[8] = 7;
    e[9] = 0x39;
    e[10] = 4;
    for (size_t k = 13; k < kEntry; ++k)
        e[k] = uint8_t(0xA0 + k);
    return e;
}

using Edit = std::function<void(ui::EventSettingsPanel&)>;

void Pick(QComboBox* combo, const char* text)
{
    const int item = combo->findText(QString::fromLatin1(text));
    ASSERT_GE(item, 0) << text;
    combo->setCurrentIndex(item);
}

TEST(EventDialog, ShowsEntryBytesInTheControls)
{
    ui::Twnd_endec_cfg_gui dialog;
    EXPECT_EQ(dialog.windowTitle(), "Encoder/Decoder Configuration");
    EXPECT_FALSE(dialog.isModal());
    ui::EventSettingsPanel& p = *dialog.eventPanel();
    EXPECT_EQ(p.objectName(), "panel_event_config_bcast");

    struct Case {
        int entry;
        Entry bytes;
        const char* title;
        bool enabled;
        int priority;
        const char *automatic, *manual;
        bool customShown, customChecked;
        const char* customText;
    };
    const char* off = "Off - Do Not Send Event";
    const char* now = "Send Event Immediately";
    const Case cases[] = {
        {1, MakeEntry("EAT", 0, 0, 0, 0), "Emergency Action Termination Event Settings", false, 0, off,
         "Never Auto-Send", false, false, ""},
        {5, MakeEntry("AVA", 1, 1, 12, 1), "Avalanche Watch Event Settings", true, 12, off, "Send Immediately", false,
         false, ""},
        {6, MakeEntry("AVW", 2, 2, 15, 0), "Avalanche Warning Event Settings", false, 15, now, "Send in 05 minutes",
         false, false, ""},
        {7, MakeEntry("BZW", 3, 3, 1, 0), nullptr, true, 1, now, "Send in 05 minutes", false, false, ""},
        {7, MakeEntry("BZW", 1, 7, 1, 0), nullptr, true, 1, off, "Send in 05 minutes", false, false, ""},
        {7, MakeEntry("BZW", 1, 8, 1, 0), nullptr, true, 1, off, "Send in 10 minutes", false, false, ""},
        {7, MakeEntry("BZW", 1, 12, 1, 0), nullptr, true, 1, off, "Send in 10 minutes", false, false, ""},
        {7, MakeEntry("BZW", 1, 13, 1, 0), nullptr, true, 1, off, "Send in 15 minutes", false, false, ""},
        {7, MakeEntry("BZW", 1, 17, 1, 0), nullptr, true, 1, off, "Send in 15 minutes", false, false, ""},
        {7, MakeEntry("BZW", 1, 18, 1, 0), nullptr, true, 1, off, "Send in 20 minutes", false, false, ""},
        {7, MakeEntry("BZW", 1, 24, 1, 0), nullptr, true, 1, off, "Send in 20 minutes", false, false, ""},
        {7, MakeEntry("BZW", 1, 25, 1, 0), nullptr, true, 1, off, "Send in 30 minutes", false, false, ""},
        {7, MakeEntry("BZW", 1, 34, 1, 0), nullptr, true, 1, off, "Send in 30 minutes", false, false, ""},
        {7, MakeEntry("BZW", 1, 35, 1, 0), nullptr, true, 1, off, "Send in 45 minutes", false, false, ""},
        {7, MakeEntry("BZW", 1, 52, 1, 0), nullptr, true, 1, off, "Send in 45 minutes", false, false, ""},
        {7, MakeEntry("BZW", 1, 53, 1, 0), nullptr, true, 1, off, "Send in 60 minutes", false, false, ""},
        {7, MakeEntry("BZW", 1, 65, 1, 0), nullptr, true, 1, off, "Send in 60 minutes", false, false, ""},
        {7, MakeEntry("BZW", 1, 66, 1, 0), nullptr, true, 1, off, "Never Auto-Send", false, false, ""},
        {7, MakeEntry("BZW", 1, 255, 1, 0), nullptr, true, 1, off, "Never Auto-Send", false, false, ""},
        // Only LA8 and LA9 offer a custom code; a custom one has no name.
        {60, MakeEntry("XYZ", 3, 15, 14, 1), " Event Settings", true, 14, now, "Send in 15 minutes", true, true, "XYZ"},
        {61, MakeEntry("TOR", 2, 15, 14, 0), "Local Access Event 9 Event Settings", false, 14, now,
         "Send in 15 minutes", true, false, ""},
        {59, MakeEntry("XYZ", 2, 15, 14, 1), "Local Access Event 7 Event Settings", false, 14, now,
         "Send in 15 minutes", false, false, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "entry " << c.entry << " delay " << int(c.bytes[6]));
        dialog.ShowEventSettings(c.entry, c.bytes);
        EXPECT_EQ(dialog.answer(), ui::EditorAnswer::Pending);
        EXPECT_TRUE(dialog.isVisible());
        EXPECT_EQ(dialog.currentPanel(), &p);
        if (c.title) {
            EXPECT_EQ(p.title()->text(), c.title);
        }
        EXPECT_EQ(p.enabled()->isChecked(), c.enabled);
        EXPECT_EQ(p.priority()->value(), c.priority);
        EXPECT_EQ(p.automaticMode()->currentText(), c.automatic);
        EXPECT_EQ(p.manualMode()->currentText(), c.manual);
        EXPECT_EQ(p.customCodeCheck()->isVisibleTo(&dialog), c.customShown);
        EXPECT_EQ(p.customCode()->isVisibleTo(&dialog), c.customShown);
        EXPECT_EQ(p.customCodeCheck()->isChecked(), c.customChecked);
        EXPECT_EQ(p.customCode()->text(), c.customText);
        EXPECT_EQ(p.customCode()->isEnabled(), c.customChecked);
        EXPECT_EQ(dialog.height(), ui::Twnd_endec_cfg_gui::kDefaultSize.height() + (c.customShown ? 20 : 0));
    }

    // Unchecking the custom code empties and greys its box.
    dialog.ShowEventSettings(60, MakeEntry("XYZ", 3, 15, 14, 1));
    p.customCodeCheck()->setChecked(false);
    EXPECT_TRUE(p.customCode()->text().isEmpty());
    EXPECT_FALSE(p.customCode()->isEnabled());
    p.customCodeCheck()->setChecked(true);
    EXPECT_TRUE(p.customCode()->isEnabled());
    dialog.hide();
}

TEST(EventDialog, ReadBackChangesOnlyTheEditedFields)
{
    struct Case {
        const char* what;
        int entry;
        Entry shown;
        Edit edit;
        std::vector<std::pair<size_t, uint8_t>> changes;
    };
    const Entry la8 = Cluttered("LA8", 0);
    const Entry custom = Cluttered("XYZ", 1);
    const Entry bzw = Cluttered("BZW", 0);
    const Entry ava = Cluttered("ABC", 1);
    auto manual = [](const char* text) -> Edit {
        return [text](ui::EventSettingsPanel& p) { Pick(p.manualMode(), text); };
    };
    const Case cases[] = {
        {"no edit keeps an odd delay", 7, bzw, [](ui::EventSettingsPanel&) {}, {}},
        {"re-picking the shown bucket keeps the delay", 7, bzw, manual("Send in 05 minutes"), {}},
        {"disable", 7, bzw, [](ui::EventSettingsPanel& p) { p.enabled()->setChecked(false); }, {{4, 0xF4}}},
        {"send automatically",
         7,
         bzw,
         [](ui::EventSettingsPanel& p) { Pick(p.automaticMode(), "Send Event Immediately"); },
         {{4, 0xF7}}},
        {"priority", 7, bzw, [](ui::EventSettingsPanel& p) { p.priority()->setValue(15); }, {{11, 15}}},
        {"never", 7, bzw, manual("Never Auto-Send"), {{6, 0}}},
        {"immediately", 7, bzw, manual("Send Immediately"), {{6, 1}}},
        {"10", 7, bzw, manual("Send in 10 minutes"), {{6, 10}}},
        {"15", 7, bzw, manual("Send in 15 minutes"), {{6, 15}}},
        {"20", 7, bzw, manual("Send in 20 minutes"), {{6, 20}}},
        {"30", 7, bzw, manual("Send in 30 minutes"), {{6, 30}}},
        {"45", 7, bzw, manual("Send in 45 minutes"), {{6, 45}}},
        {"60", 7, bzw, manual("Send in 60 minutes"), {{6, 60}}},
        {"custom code of three",
         60,
         la8,
         [](ui::EventSettingsPanel& p) {
             p.customCodeCheck()->setChecked(true);
             p.customCode()->setText("QRS");
         },
         {{0, 3}, {1, 'Q'}, {2, 'R'}, {3, 'S'}, {12, 1}}},
        {"custom code too short is not used",
         61,
         la8,
         [](ui::EventSettingsPanel& p) {
             p.customCodeCheck()->setChecked(true);
             p.customCode()->setText("QR");
         },
         {}},
        {"custom code dropped",
         60,
         custom,
         [](ui::EventSettingsPanel& p) { p.customCodeCheck()->setChecked(false); },
         {{12, 0}}},
        {"custom code kept", 61, custom, [](ui::EventSettingsPanel&) {}, {}},
        {"a custom flag outside LA8/LA9 is not the editor's",
         5,
         ava,
         [](ui::EventSettingsPanel& p) { p.enabled()->setChecked(false); },
         {{4, 0xF4}}},
    };
    ui::Twnd_endec_cfg_gui dialog;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        dialog.ShowEventSettings(c.entry, c.shown);
        c.edit(*dialog.eventPanel());
        Entry expected = c.shown;
        for (const auto& [at, value] : c.changes)
            expected[at] = value;
        Entry got;
        got.fill(0xEE);
        ASSERT_TRUE(dialog.ReadEventSettings(c.entry, got));
        EXPECT_EQ(got, expected);
    }
    // Reading another entry than the one shown fills nothing.
    dialog.ShowEventSettings(7, bzw);
    Entry untouched;
    untouched.fill(0xEE);
    const Entry before = untouched;
    EXPECT_FALSE(dialog.ReadEventSettings(8, untouched));
    EXPECT_EQ(untouched, before);
    dialog.hide();
}

// Plays the operator: from inside the page's wait, as soon as the editor is
// open, applies `edit` and clicks ACCEPT or CANCEL. A zero-interval timer
// rather than one single shot, because the mouse events that open the editor
// may run the event loop before the page starts waiting.
class Answerer {
public:
    Answerer(std::function<ui::Twnd_endec_cfg_gui*()> dialog, Edit edit, bool accept, bool& answered)
    {
        timer_.setInterval(0);
        QObject::connect(&timer_, &QTimer::timeout, [this, dialog, edit, accept, &answered] {
            ui::Twnd_endec_cfg_gui* d = dialog();
            if (!d->isVisible())
                return;
            timer_.stop();
            answered = true;
            ui::EventSettingsPanel& p = *d->eventPanel();
            edit(p);
            (accept ? p.acceptButton() : p.cancelButton())->click();
        });
        timer_.start();
    }

private:
    QTimer timer_;
};

class EventEditTest : public ::testing::Test {
protected:
    QTemporaryDir dir;
    app::Tool tool{app::Workspace::at(dir.path())};
    ui::ViewBinder binder{tool.image()};
    link::ScriptedHost host;
    ui::ConfigPageContext context{tool, binder, host};
    int changedCalls = 0;

    std::span<uint8_t> table() { return tool.image().record(Section::EventTable); }
    std::vector<uint8_t> copy() { return {table().begin(), table().end()}; }
    void expectNothingMarked()
    {
        for (int s = 0; s < config::kSectionCount; ++s)
            EXPECT_FALSE(tool.image().changed(Section(s))) << "section " << s;
        EXPECT_FALSE(tool.image().unsavedChanges());
    }
};

TEST_F(EventEditTest, EditEventAndDoubleClickStoreOnlyAcceptedChanges)
{
    config::event_table::defaults(table());
    ui::EventsPage page(context, nullptr);
    page.changed = [this] { ++changedCalls; };
    page.resize(900, 700);
    page.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&page));
    ASSERT_TRUE(page.editEventButton()->isEnabled());

    enum How { Button, DoubleClick };
    struct Case {
        const char* what;
        How how;
        int entry;
        Edit edit;
        bool accept;
        std::vector<std::pair<size_t, uint8_t>> changes;  // none: nothing stored or marked
    };
    const Case cases[] = {
        {"accept without an edit", Button, 10, [](ui::EventSettingsPanel&) {}, true, {}},
        {"cancel after an edit",
         DoubleClick,
         10,
         [](ui::EventSettingsPanel& p) {
             p.enabled()->setChecked(true);
             Pick(p.manualMode(), "Send in 45 minutes");
         },
         false,
         {}},
        // EAN always waits 1 minute: the record's rules undo this edit.
        {"accept of an edit the record's rules undo",
         Button,
         0,
         [](ui::EventSettingsPanel& p) { Pick(p.manualMode(), "Never Auto-Send"); },
         true,
         {}},
        {"accept after an edit",
         DoubleClick,
         60,
         [](ui::EventSettingsPanel& p) {
             p.customCodeCheck()->setChecked(true);
             p.customCode()->setText("QRS");
             p.priority()->setValue(3);
         },
         true,
         {{0, 3}, {1, 'Q'}, {2, 'R'}, {3, 'S'}, {11, 3}, {12, 1}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::vector<uint8_t> before = copy();
        bool answered = false;
        Answerer answerer([&] { return page.eventDialog(); }, c.edit, c.accept, answered);
        if (c.how == Button) {
            ui::selectKey(page.grid(), c.entry);
            page.editEventButton()->click();
        } else {
            const QModelIndex cell = page.model()->index(page.model()->rowOfKey(c.entry), 1);
            page.grid()->scrollTo(cell);
            const QPoint at = page.grid()->visualRect(cell).center();
            ASSERT_TRUE(page.grid()->viewport()->rect().contains(at));
            // A double-click is a press and release followed by a second
            // press that arrives as the double-click.
            QTest::mouseClick(page.grid()->viewport(), Qt::LeftButton, {}, at);
            QTest::mouseDClick(page.grid()->viewport(), Qt::LeftButton, {}, at);
        }
        ASSERT_TRUE(answered) << "the editor was not open while the page waited";
        EXPECT_FALSE(page.eventDialog()->isVisible());

        std::vector<uint8_t> expected = before;
        for (const auto& [at, value] : c.changes)
            expected[size_t(c.entry) * kEntry + at] = value;
        EXPECT_EQ(copy(), expected);
        if (c.changes.empty()) {
            expectNothingMarked();
            EXPECT_EQ(changedCalls, 0);
        }
    }
    EXPECT_TRUE(tool.image().changed(Section::EventTable));
    EXPECT_TRUE(tool.image().unsavedChanges());
    for (int s = 0; s < config::kSectionCount; ++s)
        if (Section(s) != Section::EventTable) {
            EXPECT_FALSE(tool.image().changed(Section(s))) << "section " << s;
        }
    EXPECT_EQ(changedCalls, 1);
    EXPECT_EQ(page.model()->text(60, ui::EventTableModel::Code), "QRS");
    EXPECT_EQ(page.model()->text(60, ui::EventTableModel::Priority), "3");
}

TEST_F(EventEditTest, ThePageUsesTheDialogItWasGiven)
{
    ui::Twnd_endec_cfg_gui shared;
    ui::EventsPage page(context, nullptr);
    page.setEventDialog(&shared);
    bool answered = false;
    Answerer answerer([&] { return &shared; }, [](ui::EventSettingsPanel&) {}, false, answered);
    ui::selectKey(page.grid(), 4);
    page.editEventButton()->click();
    EXPECT_TRUE(answered);
    EXPECT_EQ(page.eventDialog(), &shared);
    EXPECT_EQ(shared.answer(), ui::EditorAnswer::Cancel);
}

}  // namespace
