// The General page over the view binder, without the window: every control
// of the system, character generator and general purpose input views against
// its field, the conversions of the time zone, printer and day combos, the
// system view's interlocks, and that an apply keeps the bytes no control
// shows.
#include "app/core/tool.h"
#include "common/bytes.h"
#include "common/time_zones.h"
#include "config/device_config.h"
#include "config/record_fields.h"
#include "config/system_config.h"
#include "link/operator_host.h"
#include "ui/pages/general_page.h"
#include "ui/pages/view_binding.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QSpinBox>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <vector>

using namespace tempesta;
using config::Section;
namespace si = config::system_info;
namespace di = config::device_info;
namespace gv = ui::general_view;

namespace {

// Each test works in one of two directions: it sets a widget and reads the bytes of the tool's
// image, or it writes bytes, refreshes the binder and reads the widget. The tool, the binder and
// the page are rebuilt for every test, so each starts from the default records. The declaration
// order matters: members go in reverse, so the page is destroyed before the binder, and both
// before the tool whose image they work on.
class GeneralPageTest : public ::testing::Test {
protected:
    // Declared ahead of the tool, whose workspace lies in it, so the directory is removed after
    // the tool is gone.
    QTemporaryDir dir;
    link::ScriptedHost host;
    app::Tool tool{app::Workspace::at(dir.path())};
    std::unique_ptr<ui::ViewBinder> binderOwner;
    std::unique_ptr<ui::GeneralPage> page;
    // The arguments of every sectionChanged signal in the order they came. A test that looks for
    // silence expects it empty, one that looks for a change reads the last entry.
    std::vector<std::pair<Section, bool>> marked;

    void SetUp() override
    {
        newBinder();
        open();
    }

    // The binder keeps the rows of the page it served: a new page needs a new binder.
    void newBinder()
    {
        // The page was built on the old binder, so it has to go before the next line destroys that
        // binder.
        page.reset();
        binderOwner = std::make_unique<ui::ViewBinder>(tool.image());
        // The binder is both sender and context object, so the connection ends with it and each
        // new binder has to be connected again.
        QObject::connect(binderOwner.get(), &ui::ViewBinder::sectionChanged, binderOwner.get(),
                         [this](Section s, bool strip) { marked.emplace_back(s, strip); });
    }
    void open()
    {
        // Building the page does not fill its controls; the refresh that follows loads them from
        // the records. Hooks a test wants in place before the page's own have to be set on the
        // binder before this call.
        page = std::make_unique<ui::GeneralPage>(ui::ConfigPageContext{tool, binder(), host});
        binder().refreshAll();
    }
    ui::ViewBinder& binder() { return *binderOwner; }

    // A view straight into the image. Writing through it sets no changed mark and moves no
    // control, which lets a test prepare a record unnoticed by the binder.
    std::span<uint8_t> sys() { return tool.image().record(Section::SystemConfig); }
    std::span<uint8_t> dev() { return tool.image().record(Section::DeviceConfig); }
    // A record as a retrieve leaves it: changed in place, then the views refreshed.
    void refreshSystem()
    {
        // The refresh may also rewrite the record, since sanitize pads a short station id and
        // replaces values out of range. The marks are cleared after it, so that whatever a test
        // then finds set comes from its own steps.
        binder().refresh(Section::SystemConfig);
        tool.image().clearChanged(Section::SystemConfig);
        tool.image().setUnsavedChanges(false);
        marked.clear();
    }

    template <typename T>
    T* at(const char* name)
    {
        // The lookup goes by object name and widget type together, so a control of the right name
        // but another class is also reported as missing.
        T* w = page->findChild<T*>(QString::fromLatin1(name));
        // A fatal assertion cannot be used in a function that returns a value, so the test goes on
        // after a failure here and the caller receives the null pointer.
        EXPECT_NE(w, nullptr) << name;
        return w;
    }
    QComboBox* combo(const char* name) { return at<QComboBox>(name); }
    QSpinBox* spin(const char* name) { return at<QSpinBox>(name); }
    QCheckBox* check(const char* name) { return at<QCheckBox>(name); }
    QLineEdit* edit(const char* name) { return at<QLineEdit>(name); }
};

// Seventeen zone values, 0 to 16, share sixteen items: item 0 is zone 0 and any later item n is
// zone n + 1. The way back is therefore not an inverse for zone 1, which goes to item 0 and would
// return as zone 0.
TEST(GeneralViewConversions, TimeZoneItemsSkipZoneOne)
{
    EXPECT_EQ(gv::timeZoneItem(0), 0);
    EXPECT_EQ(gv::timeZoneItem(1), 0) << "a stored time zone 1 shows as item 0";
    EXPECT_EQ(gv::timeZoneItem(2), 1);
    EXPECT_EQ(gv::timeZoneItem(16), 15);
    // One past the last zone falls back to item 0.
    EXPECT_EQ(gv::timeZoneItem(17), 0);
    EXPECT_EQ(gv::timeZoneOfItem(0), 0);
    EXPECT_EQ(gv::timeZoneOfItem(1), 2);
    EXPECT_EQ(gv::timeZoneOfItem(15), 16);
}

TEST(GeneralViewConversions, PrinterShownFromStoredValues)
{
    struct Row {
        uint32_t stored;
        int item;
    };
    // The rows sit on both sides of each boundary: 1 to 49 is item 1, 50 to 69 item 2, 70 to 89
    // item 3, 90 to 109 item 4 and 110 to 120 item 5. Zero and anything above 120 give item 0.
    for (const Row& r : {Row{0, 0}, Row{1, 1}, Row{49, 1}, Row{50, 2}, Row{60, 2}, Row{69, 2}, Row{70, 3}, Row{89, 3},
                         Row{90, 4}, Row{109, 4}, Row{110, 5}, Row{120, 5}, Row{121, 0}, Row{255, 0}})
        EXPECT_EQ(gv::printerItem(r.stored), r.item) << r.stored;
    // Each item stores one fixed value, so a value between them does not survive the round trip:
    // 65 shows as item 2, which stores 60.
    const uint8_t values[] = {0, 1, 60, 80, 100, 120};
    for (int item = 0; item < gv::kPrinterItems; ++item)
        EXPECT_EQ(gv::printerOfItem(item), values[item]);
}

TEST_F(GeneralPageTest, ThePageAndItsControls)
{
    EXPECT_EQ(page->objectName(), "tab_general");
    // The bare calls in these loops are the checks: the lookup records a failure for a name that
    // is missing or has the wrong widget type.
    for (const char* name : {"combo_time_zone", "combo_lpt_mode", "combo_auto_rwt_mode", "combo_rwt_min_day",
                             "combo_rwt_max_day", "combo_manual_mode", "combo_manned_min_day", "combo_manned_max_day",
                             "combo_language", "combo_EAN_text", "combo_ean_chan", "combo_originator", "combo_scg_mode",
                             "combo_scg_color", "combo_gpi3_mode", "combo_gpi4_mode"})
        combo(name);
    for (const char* name :
         {"spin_clock_correction", "spin_dvs_delay", "spin_rwt_min_hour", "spin_rwt_max_hour", "spin_manned_min_hour",
          "spin_manned_max_hour", "spin_scg_line", "spin_scg_repeat", "spin_cg_speed"})
        spin(name);
    for (const char* name :
         {"cb_enable_custom_msg", "cb_enable_cap", "cb_log_user_activity", "cb_enable_eac_logs", "cb_enable_scg"})
        check(name);
    EXPECT_EQ(edit("edit_station_id")->maxLength(), 8);
    EXPECT_EQ(edit("edit_local_area")->maxLength(), 62);
    EXPECT_EQ(page->timeZoneCombo(), combo("combo_time_zone"));

    // The two ranges are shifted by the three hours the interlock keeps between them, so there is
    // always room for the other box: 20 + 3 is 23 and 3 - 3 is 0.
    EXPECT_EQ(spin("spin_rwt_min_hour")->minimum(), 0);
    EXPECT_EQ(spin("spin_rwt_min_hour")->maximum(), 20);
    EXPECT_EQ(spin("spin_rwt_max_hour")->minimum(), 3);
    EXPECT_EQ(spin("spin_rwt_max_hour")->maximum(), 23);
    EXPECT_EQ(spin("spin_scg_line")->maximum(), 11);
    EXPECT_EQ(spin("spin_scg_repeat")->maximum(), 9);
    EXPECT_EQ(spin("spin_cg_speed")->maximum(), 9);
    EXPECT_EQ(spin("spin_clock_correction")->minimum(), -900);
    EXPECT_EQ(spin("spin_clock_correction")->maximum(), 900);

    QComboBox* zones = combo("combo_time_zone");
    ASSERT_EQ(zones->count(), 16);
    EXPECT_EQ(zones->itemText(0).toStdString(), unit_time::kTimeZoneTable[0].displayName);
    // Item 1 takes row 2 of the table, because zone 1 has no item.
    EXPECT_EQ(zones->itemText(1).toStdString(), unit_time::kTimeZoneTable[2].displayName);
    EXPECT_EQ(zones->itemText(15).toStdString(), unit_time::kTimeZoneTable[16].displayName);
    // The two day lists start two days apart. Item i of the earliest day is stored as i + 1 and
    // item i of the latest day as i + 3, with Sunday as day 1.
    EXPECT_EQ(combo("combo_rwt_min_day")->itemText(0), "Sunday");
    EXPECT_EQ(combo("combo_rwt_min_day")->itemText(4), "Thursday");
    EXPECT_EQ(combo("combo_rwt_max_day")->itemText(0), "Tuesday");
    EXPECT_EQ(combo("combo_rwt_max_day")->itemText(4), "Saturday");
    EXPECT_EQ(combo("combo_manned_max_day")->count(), 7);
}

TEST_F(GeneralPageTest, RefreshMarksNothing)
{
    sys()[si::kCapAlerts] = 1;
    bytes::setLe16(sys(), si::kTimeZone, 5);
    dev()[di::kCrawlLine] = 7;
    // Loading the controls changes their values, as a user would. The checks below make sure that
    // this is not taken for an edit and written back or marked.
    binder().refreshAll();
    EXPECT_TRUE(check("cb_enable_cap")->isChecked());
    // Zone 5 is item 4, as zone 1 is skipped.
    EXPECT_EQ(combo("combo_time_zone")->currentIndex(), 4);
    EXPECT_EQ(spin("spin_scg_line")->value(), 7);
    EXPECT_FALSE(tool.image().changed(Section::SystemConfig));
    EXPECT_FALSE(tool.image().changed(Section::DeviceConfig));
    EXPECT_FALSE(tool.image().unsavedChanges());
    EXPECT_TRUE(marked.empty());
}

TEST_F(GeneralPageTest, AStoredTimeZoneOneShowsAsItemZeroAndStaysUntilAnotherZoneIsPicked)
{
    ASSERT_EQ(bytes::le16(sys(), si::kTimeZone), 1) << "the default zone";
    EXPECT_EQ(combo("combo_time_zone")->currentIndex(), 0);

    // Another control changes: the zone the combo cannot show is kept.
    check("cb_enable_cap")->setChecked(true);
    // Writing back the zone of the item shown would have turned the 1 into 0.
    EXPECT_EQ(bytes::le16(sys(), si::kTimeZone), 1);
    EXPECT_EQ(sys()[si::kCapAlerts], 1);

    EXPECT_FALSE(tool.image().changed(Section::NetworkBoardConfig));

    // A zone picked goes into the unit's record and the board's SNTP zone
    // (a u32 at 420), which programming takes from the unit's anyway.
    const auto board = tool.image().record(Section::NetworkBoardConfig);
    combo("combo_time_zone")->setCurrentIndex(3);
    EXPECT_EQ(bytes::le16(sys(), si::kTimeZone), 4);
    EXPECT_EQ(bytes::le32(board, 420), 4u);
    EXPECT_TRUE(tool.image().changed(Section::NetworkBoardConfig));
    // The combo stands on item 3 by now, so this is a real change and stores 0. Setting item 0
    // while it was already showing would have emitted no signal, and the stored 1 would have
    // stayed.
    combo("combo_time_zone")->setCurrentIndex(0);
    EXPECT_EQ(bytes::le16(sys(), si::kTimeZone), 0);
    EXPECT_EQ(bytes::le32(board, 420), 0u);
    combo("combo_time_zone")->setCurrentIndex(15);
    EXPECT_EQ(bytes::le16(sys(), si::kTimeZone), 16);
    EXPECT_EQ(bytes::le32(board, 420), 16u);

    // A refresh shows the zone and writes nothing.
    bytes::setLe32(board, 420, 9);
    tool.image().clearChanged(Section::NetworkBoardConfig);
    refreshSystem();
    EXPECT_EQ(bytes::le32(board, 420), 9u);
    EXPECT_FALSE(tool.image().changed(Section::NetworkBoardConfig));
}

TEST_F(GeneralPageTest, PrinterModeShownAndStored)
{
    // The items here are those after sanitize, so they differ from the plain conversion in places:
    // 59 would convert to item 2 but is first made 1, and 130 would convert to item 0 but also
    // becomes 1.
    struct Row {
        uint8_t stored;
        int item;
    };
    // What survives sanitize (1-59 becomes 1, above 120 becomes 1).
    for (const Row& r : {Row{0, 0}, Row{1, 1}, Row{59, 1}, Row{60, 2}, Row{65, 2}, Row{75, 3}, Row{80, 3}, Row{95, 4},
                         Row{115, 5}, Row{120, 5}, Row{130, 1}}) {
        sys()[si::kPrinterMode] = r.stored;
        refreshSystem();
        EXPECT_EQ(combo("combo_lpt_mode")->currentIndex(), r.item) << int(r.stored);
    }

    // A stored 75 shows as 80 lines and is kept while other controls change.
    sys()[si::kPrinterMode] = 75;
    refreshSystem();
    check("cb_log_user_activity")->setChecked(true);
    // Item 3 stands for 80, so an apply that wrote the combo back regardless would have changed
    // the 75.
    EXPECT_EQ(sys()[si::kPrinterMode], 75);

    const uint8_t values[] = {0, 1, 60, 80, 100, 120};
    // The combo starts on item 3 from the stored 75. This order leaves item 3 to the end, so every
    // step is a real change that emits a signal.
    for (int item : {0, 5, 1, 4, 2, 3}) {
        combo("combo_lpt_mode")->setCurrentIndex(item);
        EXPECT_EQ(sys()[si::kPrinterMode], values[item]) << item;
    }
}

TEST_F(GeneralPageTest, SystemControlsReachTheirFields)
{
    spin("spin_clock_correction")->setValue(-300);
    // The field is a signed 16-bit value in little-endian bytes: -300 is held as 0xFED4, which
    // reads as 65236 without the cast.
    EXPECT_EQ(int16_t(bytes::le16(sys(), si::kClockCorrection)), -300);
    spin("spin_dvs_delay")->setValue(12);
    EXPECT_EQ(sys()[si::kAnalogDelay], 12);
    check("cb_enable_custom_msg")->setChecked(true);
    EXPECT_EQ(sys()[si::kCustomMessages], 1);
    check("cb_enable_cap")->setChecked(true);
    EXPECT_EQ(sys()[si::kCapAlerts], 1);
    check("cb_log_user_activity")->setChecked(true);
    check("cb_enable_eac_logs")->setChecked(true);
    // The two check boxes share one field, user activity as bit 0 and the EAC logs as bit 1. Both
    // set give 3, and clearing the first must leave the second, which is 2.
    EXPECT_EQ(bytes::le16(sys(), si::kLogOptions), 3);
    check("cb_log_user_activity")->setChecked(false);
    EXPECT_EQ(bytes::le16(sys(), si::kLogOptions), 2);

    // The stored numbering differs between these combos: language and EAN channel store the item
    // plus one, while the EAN text stores the item itself.
    combo("combo_language")->setCurrentIndex(2);
    EXPECT_EQ(sys()[si::kLanguage], 3);
    combo("combo_language")->setCurrentIndex(0);
    EXPECT_EQ(sys()[si::kLanguage], 1);
    combo("combo_EAN_text")->setCurrentIndex(2);
    EXPECT_EQ(sys()[si::kEanText], 2);
    combo("combo_ean_chan")->setCurrentIndex(0);
    EXPECT_EQ(sys()[si::kEanChannel], 1);
    combo("combo_ean_chan")->setCurrentIndex(5);
    EXPECT_EQ(sys()[si::kEanChannel], 6);

    for (const auto& [item, code] : {std::pair{0, "CIV"}, std::pair{2, "WXR"}, std::pair{1, "EAS"}}) {
        combo("combo_originator")->setCurrentIndex(item);
        EXPECT_EQ(si::originator(sys()), code);
    }

    edit("edit_station_id")->setText("WXYZ");
    // The record pads the id with spaces to its eight characters, and the padding must not find
    // its way back into the box while the user types.
    EXPECT_EQ(si::stationId(sys()), "WXYZ    ");
    EXPECT_EQ(edit("edit_station_id")->text(), "WXYZ") << "the box keeps what is typed";
    edit("edit_local_area")->setText("Lakeside County");
    EXPECT_EQ(si::localArea(sys()), "Lakeside County");

    EXPECT_TRUE(tool.image().changed(Section::SystemConfig));
    EXPECT_TRUE(tool.image().unsavedChanges());
    // Fatal, because taking the last entry of an empty vector is undefined.
    ASSERT_FALSE(marked.empty());
    EXPECT_EQ(marked.back(), std::make_pair(Section::SystemConfig, true)) << "the strip shows";
}

TEST_F(GeneralPageTest, StoredTextsShowAsTheRecordHoldsThem)
{
    // Both texts go in unsanitized: an id without its padding and an originator code the combo
    // does not know. The refresh is what brings them into the form checked below.
    config::record_fields::setShortString(sys(), si::kStationId, si::kStationIdMax, "KAB");
    config::record_fields::setShortString(sys(), si::kOriginator, si::kOriginatorMax, "XYZ");
    refreshSystem();
    EXPECT_EQ(si::stationId(sys()), "KAB     ");
    EXPECT_EQ(edit("edit_station_id")->text(), "KAB") << "shown without the filling spaces";
    EXPECT_EQ(combo("combo_originator")->currentIndex(), 1) << "an unknown originator is EAS after sanitize";

    // Applying another control takes the box back to the same bytes.
    const std::vector<uint8_t> before(sys().begin(), sys().end());
    spin("spin_dvs_delay")->setValue(3);
    std::vector<uint8_t> after(sys().begin(), sys().end());
    // The delay is the one byte meant to change, so it is put back before the whole records are
    // compared.
    after[si::kAnalogDelay] = before[si::kAnalogDelay];
    EXPECT_EQ(after, before);
}

TEST_F(GeneralPageTest, ApplyKeepsTheUnitNumberTheSiteNameAndTheCarriedBytes)
{
    config::record_fields::setShortString(sys(), si::kUnitNumber, si::kUnitNumberMax, "1234");
    si::setSiteName(sys(), "Main Street");
    sys()[si::kReserved24] = 7;
    // Each byte gets its own value, so a shifted copy would show as well as a cleared one.
    for (size_t i = 0; i < si::kReserved34Bytes; ++i)
        sys()[si::kReserved34 + i] = uint8_t(0x40 + i);
    refreshSystem();
    // Snapshot after the refresh, so that changes made by sanitize are not counted as changes made
    // by the apply.
    const std::vector<uint8_t> before(sys().begin(), sys().end());

    check("cb_enable_cap")->setChecked(true);
    combo("combo_manual_mode")->setCurrentIndex(1);
    spin("spin_clock_correction")->setValue(5);

    EXPECT_EQ(si::unitNumber(sys()), "1234");
    EXPECT_EQ(si::siteName(sys()), "Main Street");
    EXPECT_EQ(sys()[si::kReserved24], 7);
    for (size_t i = 0; i < si::kReserved34Bytes; ++i)
        EXPECT_EQ(sys()[si::kReserved34 + i], before[si::kReserved34 + i]) << i;
    // Only the three fields that were set differ.
    std::vector<size_t> differ;
    for (size_t i = 0; i < before.size(); ++i)
        if (sys()[i] != before[i])
            differ.push_back(i);
    // The offsets come out in rising order, as the loop finds them. Mode and clock correction are
    // 16-bit fields, but going to 1 and to 5 alters just their low bytes, so each adds one offset.
    EXPECT_EQ(differ, (std::vector<size_t>{si::kOperatingMode, si::kClockCorrection, si::kCapAlerts}));
}

TEST_F(GeneralPageTest, RwtHoursKeepThreeHoursApart)
{
    // The window boxes are disabled while the mode is 0, so a mode is chosen first.
    combo("combo_auto_rwt_mode")->setCurrentIndex(1);
    EXPECT_EQ(sys()[si::kAutomaticRwt], 1);
    QSpinBox* earliest = spin("spin_rwt_min_hour");
    QSpinBox* latest = spin("spin_rwt_max_hour");
    EXPECT_TRUE(earliest->isEnabled());

    latest->setValue(10);
    EXPECT_EQ(sys()[si::kRwtLatestHour], 10);
    // The box just changed keeps its value and the other one gives way: 9 needs a latest hour of
    // at least 12, so the 10 moves up to 12.
    earliest->setValue(9);
    EXPECT_EQ(latest->value(), 12);
    EXPECT_EQ(sys()[si::kRwtEarliestHour], 9);
    EXPECT_EQ(sys()[si::kRwtLatestHour], 12);

    earliest->setValue(6);
    EXPECT_EQ(latest->value(), 12) << "far enough apart: nothing moves";
    // The same rule downwards: a latest hour of 5 allows an earliest of at most 2, so the 6 moves
    // down.
    latest->setValue(5);
    EXPECT_EQ(earliest->value(), 2);
    EXPECT_EQ(sys()[si::kRwtEarliestHour], 2);
    EXPECT_EQ(sys()[si::kRwtLatestHour], 5);

    // At the ends of the boxes.
    earliest->setValue(20);
    EXPECT_EQ(latest->value(), 23);
    latest->setValue(3);
    EXPECT_EQ(earliest->value(), 0);
    EXPECT_EQ(sys()[si::kRwtEarliestHour], 0);
    EXPECT_EQ(sys()[si::kRwtLatestHour], 3);
}

// As the lists are offset by two days, the rule comes down to the latest index not being below the
// earliest index, although the stored days differ by at least two.
TEST_F(GeneralPageTest, RwtDaysKeepTwoDaysApart)
{
    combo("combo_auto_rwt_mode")->setCurrentIndex(2);
    QComboBox* earliest = combo("combo_rwt_min_day");
    QComboBox* latest = combo("combo_rwt_max_day");
    earliest->setCurrentIndex(3);  // Wednesday
    EXPECT_EQ(latest->currentIndex(), 4) << "Saturday is late enough";
    EXPECT_EQ(sys()[si::kRwtEarliestDay], 4);
    // Wednesday is day 4, so the earliest may be day 2 at most and falls back from Wednesday to
    // Monday, index 1.
    latest->setCurrentIndex(1);  // Wednesday
    EXPECT_EQ(earliest->currentIndex(), 1) << "Monday";
    EXPECT_EQ(sys()[si::kRwtEarliestDay], 2);
    EXPECT_EQ(sys()[si::kRwtLatestDay], 4);
    // Thursday is day 5 and needs day 7, so the latest day moves from Wednesday to Saturday.
    earliest->setCurrentIndex(4);  // Thursday
    EXPECT_EQ(latest->currentIndex(), 4);
    EXPECT_EQ(sys()[si::kRwtEarliestDay], 5);
    EXPECT_EQ(sys()[si::kRwtLatestDay], 7);
}

TEST_F(GeneralPageTest, DisablingRwtResetsItsWindow)
{
    QComboBox* mode = combo("combo_auto_rwt_mode");
    EXPECT_EQ(mode->currentIndex(), 0);
    EXPECT_FALSE(combo("combo_rwt_min_day")->isEnabled()) << "disabled by default";
    EXPECT_FALSE(spin("spin_rwt_max_hour")->isEnabled());

    mode->setCurrentIndex(1);
    for (QWidget* w :
         {static_cast<QWidget*>(combo("combo_rwt_min_day")), static_cast<QWidget*>(combo("combo_rwt_max_day")),
          static_cast<QWidget*>(spin("spin_rwt_min_hour")), static_cast<QWidget*>(spin("spin_rwt_max_hour"))})
        EXPECT_TRUE(w->isEnabled()) << w->objectName().toStdString();
    // The window is moved away from its defaults on all four controls, so that the reset below has
    // something to undo in each.
    combo("combo_rwt_min_day")->setCurrentIndex(2);
    combo("combo_rwt_max_day")->setCurrentIndex(3);
    spin("spin_rwt_min_hour")->setValue(8);
    spin("spin_rwt_max_hour")->setValue(14);
    EXPECT_EQ(sys()[si::kRwtEarliestDay], 3);
    EXPECT_EQ(sys()[si::kRwtLatestDay], 6);

    mode->setCurrentIndex(0);
    EXPECT_EQ(combo("combo_rwt_min_day")->currentText(), "Sunday");
    EXPECT_EQ(combo("combo_rwt_max_day")->currentText(), "Saturday");
    EXPECT_EQ(spin("spin_rwt_min_hour")->value(), 0);
    EXPECT_EQ(spin("spin_rwt_max_hour")->value(), 23);
    EXPECT_FALSE(combo("combo_rwt_min_day")->isEnabled());
    EXPECT_FALSE(combo("combo_rwt_max_day")->isEnabled());
    EXPECT_FALSE(spin("spin_rwt_min_hour")->isEnabled());
    EXPECT_FALSE(spin("spin_rwt_max_hour")->isEnabled());
    EXPECT_EQ(sys()[si::kAutomaticRwt], 0);
    // The four window fields lie next to each other: earliest day, latest day, earliest hour,
    // latest hour. The reset is the widest window, Sunday to Saturday and 0 to 23, and it must
    // reach the record as well as the controls.
    const std::vector<uint8_t> window(sys().begin() + si::kRwtEarliestDay, sys().begin() + si::kRwtLatestHour + 1);
    EXPECT_EQ(window, (std::vector<uint8_t>{1, 7, 0, 23}));
}

TEST_F(GeneralPageTest, AlwaysAutomaticOrManualResetsTheMannedHours)
{
    QComboBox* mode = combo("combo_manual_mode");
    EXPECT_FALSE(combo("combo_manned_min_day")->isEnabled());

    // Both modes without manned hours have to reset the window. Each pass goes through mode 2
    // first, which enables the controls and lets the window be filled in afresh.
    for (int always : {0, 1}) {
        mode->setCurrentIndex(2);
        EXPECT_EQ(bytes::le16(sys(), si::kOperatingMode), 2);
        EXPECT_TRUE(combo("combo_manned_min_day")->isEnabled());
        EXPECT_TRUE(spin("spin_manned_max_hour")->isEnabled());
        // The last day and hour are raised before the first ones, so the interlock has nothing to
        // move.
        combo("combo_manned_max_day")->setCurrentIndex(5);  // Friday
        combo("combo_manned_min_day")->setCurrentIndex(1);  // Monday
        spin("spin_manned_max_hour")->setValue(17);
        spin("spin_manned_min_hour")->setValue(8);
        const std::vector<uint8_t> manned(sys().begin() + si::kFirstMannedDay, sys().begin() + si::kLastMannedHour + 1);
        // Days are stored counting from 1, so Monday to Friday is 2 to 6, followed by the hours.
        EXPECT_EQ(manned, (std::vector<uint8_t>{2, 6, 8, 17}));

        mode->setCurrentIndex(always);
        EXPECT_EQ(mode->currentText(), always == 0 ? "Always Automatic Mode" : "Always Manual Mode");
        EXPECT_EQ(combo("combo_manned_min_day")->currentText(), "Sunday");
        EXPECT_EQ(combo("combo_manned_max_day")->currentText(), "Sunday");
        EXPECT_EQ(spin("spin_manned_min_hour")->value(), 0);
        EXPECT_EQ(spin("spin_manned_max_hour")->value(), 0);
        for (const char* name : {"combo_manned_min_day", "combo_manned_max_day"})
            EXPECT_FALSE(combo(name)->isEnabled()) << name;
        for (const char* name : {"spin_manned_min_hour", "spin_manned_max_hour"})
            EXPECT_FALSE(spin(name)->isEnabled()) << name;
        EXPECT_EQ(bytes::le16(sys(), si::kOperatingMode), always);
        const std::vector<uint8_t> reset(sys().begin() + si::kFirstMannedDay, sys().begin() + si::kLastMannedHour + 1);
        // The days are reset to 0, not to the 1 that stands for Sunday, even though the combos
        // show Sunday. This differs from the RWT window, which resets to day 1.
        EXPECT_EQ(reset, (std::vector<uint8_t>{0, 0, 0, 0}));
    }
}

// Unlike the RWT window, the manned one needs no gap: first and last may be equal. Whichever
// control was changed wins and drags the other along, in both directions.
TEST_F(GeneralPageTest, TheLastMannedDayAndHourNeverComeBeforeTheFirst)
{
    combo("combo_manual_mode")->setCurrentIndex(3);
    QComboBox* firstDay = combo("combo_manned_min_day");
    QComboBox* lastDay = combo("combo_manned_max_day");
    firstDay->setCurrentIndex(4);
    EXPECT_EQ(lastDay->currentIndex(), 4) << "the last day follows the first";
    // Moving the last day further away leaves the first alone.
    lastDay->setCurrentIndex(6);
    EXPECT_EQ(firstDay->currentIndex(), 4);
    lastDay->setCurrentIndex(2);
    EXPECT_EQ(firstDay->currentIndex(), 2) << "the first day follows the last";

    QSpinBox* firstHour = spin("spin_manned_min_hour");
    QSpinBox* lastHour = spin("spin_manned_max_hour");
    firstHour->setValue(9);
    EXPECT_EQ(lastHour->value(), 9);
    lastHour->setValue(18);
    // 20 passes the last hour of 18, so that one is pulled up. The 7 set next then pulls the first
    // hour down from 20.
    firstHour->setValue(20);
    EXPECT_EQ(lastHour->value(), 20);
    lastHour->setValue(7);
    EXPECT_EQ(firstHour->value(), 7);
    const std::vector<uint8_t> manned(sys().begin() + si::kFirstMannedDay, sys().begin() + si::kLastMannedHour + 1);
    // Item 2 is stored as day 3, and both days and both hours have met.
    EXPECT_EQ(manned, (std::vector<uint8_t>{3, 3, 7, 7}));
    EXPECT_EQ(bytes::le16(sys(), si::kOperatingMode), 3);
}

TEST_F(GeneralPageTest, AStoredMannedDayZeroShowsAsSunday)
{
    // Zero is the default and lies outside the stored days 1 to 7, so the combo has to map it to
    // an item without changing the record.
    ASSERT_EQ(sys()[si::kFirstMannedDay], 0);
    EXPECT_EQ(combo("combo_manned_min_day")->currentText(), "Sunday");
    EXPECT_EQ(combo("combo_manned_max_day")->currentText(), "Sunday");
    // Choosing a manned-hours mode takes Sunday as day 1.
    combo("combo_manual_mode")->setCurrentIndex(2);
    EXPECT_EQ(bytes::le16(sys(), si::kOperatingMode), 2);
    EXPECT_EQ(sys()[si::kFirstMannedDay], 1);
    EXPECT_EQ(sys()[si::kLastMannedDay], 1);
}

TEST_F(GeneralPageTest, CharacterGeneratorControls)
{
    // Written with a bit the page has no control for, to see whether the check box rewrites the
    // whole byte or just bit 0: 0x03 with bit 0 cleared is 0x02.
    dev()[di::kCgFlags] = 0x03;  // enabled, bit 1 carried
    binder().refresh(Section::DeviceConfig);
    EXPECT_TRUE(check("cb_enable_scg")->isChecked());
    check("cb_enable_scg")->setChecked(false);
    EXPECT_EQ(dev()[di::kCgFlags], 0x02) << "bit 1 is carried";
    check("cb_enable_scg")->setChecked(true);
    EXPECT_EQ(dev()[di::kCgFlags], 0x03);

    combo("combo_scg_mode")->setCurrentIndex(2);
    EXPECT_EQ(dev()[di::kCgDisplayMode], 2);
    combo("combo_scg_color")->setCurrentIndex(4);
    EXPECT_EQ(dev()[di::kCgColour], 4);
    spin("spin_scg_line")->setValue(11);
    EXPECT_EQ(dev()[di::kCrawlLine], 11);
    spin("spin_scg_repeat")->setValue(9);
    EXPECT_EQ(dev()[di::kCrawlRepeat], 9);
    spin("spin_cg_speed")->setValue(1);
    EXPECT_EQ(dev()[di::kExternalCgSpeed], 1);
    EXPECT_TRUE(tool.image().changed(Section::DeviceConfig));
    // These controls belong to the device record, so the system record must stay unmarked.
    EXPECT_FALSE(tool.image().changed(Section::SystemConfig));
}

TEST_F(GeneralPageTest, GeneralPurposeInputsMarkTheSectionOnlyWhenAValueDiffers)
{
    // The two inputs number their modes differently: for input 3 item 1 is stored as 1, while for
    // input 4 item 1, "Trigger RWT", is stored as 2.
    dev()[di::kInput3Mode] = 1;
    dev()[di::kInput4Mode] = 2;
    binder().refresh(Section::DeviceConfig);
    EXPECT_EQ(combo("combo_gpi3_mode")->currentIndex(), 1);
    EXPECT_EQ(combo("combo_gpi4_mode")->currentText(), "Trigger RWT");

    // An apply that reads the same values marks nothing.
    binder().apply(Section::DeviceConfig);
    EXPECT_FALSE(tool.image().changed(Section::DeviceConfig));
    EXPECT_TRUE(marked.empty());

    combo("combo_gpi4_mode")->setCurrentIndex(0);
    EXPECT_EQ(dev()[di::kInput4Mode], 0);
    EXPECT_TRUE(tool.image().changed(Section::DeviceConfig));
    // Item 1 has to come back as 2, the value it was read from, not as its index.
    combo("combo_gpi4_mode")->setCurrentIndex(1);
    EXPECT_EQ(dev()[di::kInput4Mode], 2);
    combo("combo_gpi3_mode")->setCurrentIndex(0);
    EXPECT_EQ(dev()[di::kInput3Mode], 0);
    ASSERT_FALSE(marked.empty());
    EXPECT_EQ(marked.back(), std::make_pair(Section::DeviceConfig, true));
}

TEST_F(GeneralPageTest, TheBindersHooksAreChainedWithThoseOfOtherPages)
{
    // A fresh binder without a page is needed, because the hooks have to be there before the page
    // adds its own to them.
    newBinder();
    std::vector<QWidget*> before;
    std::vector<Section> after;
    binder().beforeApply = [&before](QWidget* w) { before.push_back(w); };
    binder().afterUpdate = [&after](Section s) { after.push_back(s); };
    open();
    // Opening the page refreshes the views, which can already call this hook. Clearing here makes
    // the count below cover the three edits alone.
    after.clear();

    combo("combo_auto_rwt_mode")->setCurrentIndex(1);
    spin("spin_rwt_max_hour")->setValue(10);
    spin("spin_rwt_min_hour")->setValue(9);
    EXPECT_EQ(spin("spin_rwt_max_hour")->value(), 12) << "this page's interlock ran";
    // Three edits give three calls. The interlock's own move of the latest hour to 12 counts as
    // part of the third edit and does not start an apply of its own.
    ASSERT_EQ(before.size(), 3u);
    EXPECT_EQ(before.back(), spin("spin_rwt_min_hour")) << "and so did the earlier hook";
    EXPECT_EQ(after.size(), 3u);

    // Once the page is gone its part of the hooks does nothing.
    page.reset();
    binder().beforeApply(nullptr);
    binder().afterUpdate(Section::SystemConfig);
    EXPECT_EQ(before.size(), 4u);
}

}  // namespace
