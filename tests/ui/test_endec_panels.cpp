// The county picker, the county subdivisions, the user account and the
// station message panels of the Encoder/Decoder Configuration window, and the
// Counties, Users and General page commands that open them.
#include "app/core/tool.h"
#include "common/bytes.h"
#include "config/county_config.h"
#include "config/eas_config.h"
#include "config/sections.h"
#include "config/user_config.h"
#include "link/operator_host.h"
#include "ui/dialogs/add_counties_panel.h"
#include "ui/dialogs/endec_cfg_dialog.h"
#include "ui/dialogs/station_message_panel.h"
#include "ui/dialogs/subdivisions_panel.h"
#include "ui/dialogs/user_account_panel.h"
#include "ui/pages/config_models.h"
#include "ui/pages/config_page_context.h"
#include "ui/pages/counties_page.h"
#include "ui/pages/general_page.h"
#include "ui/pages/users_page.h"
#include "ui/pages/view_binding.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTableView>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest/QTest>
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

using namespace tempesta;
using config::Section;
namespace ct = config::county_table;
namespace ua = config::user_accounts;
namespace sm = config::station_messages;

namespace {

// Checks the configuration editors at two levels. The panel tests hand a panel raw record bytes
// through show, change its widgets, and compare what read writes back, while the rule tests call
// the planning and acceptance functions directly. The page tests use a shared fixture holding the
// tool image, the editor window and the page context. There a page command opens the window and
// waits, and an Operator created beforehand answers it from a timer. Results are then read from
// the image, its changed marks and the captured messages.
std::vector<std::string> Items(std::initializer_list<const char*> texts) { return {texts.begin(), texts.end()}; }

// Wyoming is state 56 (whole area 56000); Lake Superior 91 is a lake area.
TEST(CountyPicker, PlansWhatToAdd)
{
    // Both lists share the 62 numbers 1001, 1003 up to 1123, and the longer one also has 1125.
    // None belongs to state 56, so choosing Wyoming always needs the extra whole-state entry as
    // well.
    std::vector<uint32_t> sixtyTwo, sixtyThree;
    for (uint32_t i = 0; i < 63; ++i) {
        (i < 62 ? sixtyTwo : sixtyThree).push_back(1001 + 2 * i);
        if (i < 62)
            sixtyThree.push_back(1001 + 2 * i);
    }
    ASSERT_EQ(sixtyTwo.size(), 62u);
    ASSERT_EQ(sixtyThree.size(), 63u);
    struct Case {
        const char* what;
        int state;
        std::vector<uint32_t> configured;
        std::vector<std::string> selected;
        // 1 when at least one entry is to be added, -1 when there is none.
        int result;
        std::vector<uint32_t> added;
        bool limit;
    };
    // The table holds 64 entries. With 63 in use, the whole state and one county would need 65, so
    // neither is added. With 62 in use, 56000 and 56001 fill it to 64, Big Horn is dropped, and
    // the plan both succeeds and reports the limit. Added entries are expected in order, the whole
    // state first.
    const Case cases[] = {
        {"three counties of a new state add the whole state first",
         56,
         {},
         Items({"Albany, WY (56001)", "Big Horn, WY (56003)", "Campbell, WY (56005)"}),
         1,
         {56000, 56001, 56003, 56005},
         false},
        {"configured counties are not added twice",
         56,
         {56000, 56003},
         Items({"Albany, WY (56001)", "Big Horn, WY (56003)"}),
         1,
         {56001},
         false},
        {"nothing new", 56, {56000, 56001}, Items({"Albany, WY (56001)"}), -1, {}, false},
        {"a lake area adds its single item and no whole-state entry",
         91,
         {},
         Items({"Lake Superior (91000)"}),
         1,
         {91000},
         false},
        {"63 configured and a new state: nothing", 56, sixtyThree, Items({"Albany, WY (56001)"}), -1, {}, true},
        {"62 configured: the whole state and one county fit",
         56,
         sixtyTwo,
         Items({"Albany, WY (56001)", "Big Horn, WY (56003)"}),
         1,
         {56000, 56001},
         true},
        {"no state chosen", 0, {}, Items({"Albany, WY (56001)"}), -1, {}, false},
    };
    for (const Case& c : cases) {
        const ui::CountyAddPlan plan = ui::PlanCountyAdd(c.state, c.configured, c.selected);
        EXPECT_EQ(plan.result, c.result) << c.what;
        EXPECT_EQ(plan.added, c.added) << c.what;
        EXPECT_EQ(plan.limitShown, c.limit) << c.what;
    }
}

TEST(CountyPicker, StateListsItsCountiesAndAMarineAreaItsOneItem)
{
    ui::AddCountiesPanel panel;
    panel.show({});
    panel.states()->setCurrentText("Wyoming");
    // The row checks that follow would mean little on an empty or nearly empty list, so the test
    // stops here if Wyoming's counties did not load.
    ASSERT_GT(panel.counties()->count(), 20);
    EXPECT_EQ(panel.counties()->item(0)->text(), "Albany, WY (56001)");
    for (int i = 0; i < panel.counties()->count(); ++i)
        EXPECT_FALSE(panel.counties()->item(i)->text().endsWith("000)")) << "the whole state is no list item";
    EXPECT_TRUE(panel.longName()->toPlainText().isEmpty());

    // Unlike a state, a marine area offers the number ending in 000 as its one list item, because
    // it has no counties to choose from.
    panel.states()->setCurrentText("E. N. Pacific, US West Coast");
    ASSERT_EQ(panel.counties()->count(), 1);
    EXPECT_EQ(panel.counties()->item(0)->text(), "E. N. Pacific, US West Coast (57000)");
    EXPECT_FALSE(panel.longName()->toPlainText().isEmpty()) << "a marine area shows its long name";
}

TEST(Subdivisions, BoxNIsBitN)
{
    ui::SubdivisionsPanel panel;
    panel.show(0x0105, "Marion, IN");  // boxes 0, 2 and 8
    EXPECT_EQ(panel.countyLabel()->text(), "Marion, IN");
    ASSERT_EQ(panel.boxes()->count(), 9);
    EXPECT_EQ(panel.boxes()->item(0)->text(), "Northwest");
    EXPECT_EQ(panel.boxes()->item(8)->text(), "Southeast");
    for (int i = 0; i < 9; ++i)
        EXPECT_EQ(panel.boxes()->item(i)->checkState() == Qt::Checked, i == 0 || i == 2 || i == 8) << i;
    // Clearing box 2 takes 0x0004 from 0x0105 and leaves 0x0101. Setting box 4 adds 0x0010, which
    // gives 0x0111.
    panel.boxes()->item(2)->setCheckState(Qt::Unchecked);
    panel.boxes()->item(4)->setCheckState(Qt::Checked);
    EXPECT_EQ(panel.parts(), 0x0111);
}

// --- User accounts

TEST(UserAccountRules, PinAndPasswordBeginnings)
{
    struct Case {
        const char* text;
        bool pin, password;
    };
    // Both rules look at the first four characters and refuse anything shorter. A PIN needs four
    // digits there, so 1234x passes and 12a4 does not. A password refuses a slash, double quote,
    // backtick or 0x7F there, but a slash in fifth place passes. The 0x7F literal is split in two
    // because C++ would otherwise read the following c and d as more hex digits.
    const Case cases[] = {
        {"1234x", true, true},
        {"12a4", false, true},
        {"123", false, false},
        {"12345678", true, true},
        {"ab/cd", false, false},
        {"abc\"d", false, false},
        {"abcd/", false, true},
        {"ab`cd", false, false},
        {"ab\x7f"
         "cd",
         false, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ui::UserPinAcceptable(QString::fromLatin1(c.text)), c.pin) << c.text;
        EXPECT_EQ(ui::UserPasswordAcceptable(QString::fromLatin1(c.text)), c.password) << c.text;
    }
    // Decoded as UTF-8 so that the two bytes become one character, é, in third place. The Latin-1
    // conversion used for the table would turn them into two.
    EXPECT_FALSE(
        ui::UserPasswordAcceptable(QString::fromUtf8("ab\xc3\xa9"
                                                     "cd")))
        << "above 127";
}

// One 128-byte account with hand-placed fields: user number 0, interfaces 2,
// rights 4, priority 6, PIN 8 (short string of 9), password 18 (of 31),
// name 50 (of 31), four u32 counties from 82, reserved bytes 98-113.
std::vector<uint8_t> AccountBytes(uint16_t number, uint16_t interfaces, uint16_t rights, const char* pin,
                                  const char* password, const char* name, std::vector<uint32_t> counties)
{
    std::vector<uint8_t> e(128, 0);
    bytes::setLe16(e, 0, number);
    bytes::setLe16(e, 2, interfaces);
    bytes::setLe16(e, 4, rights);
    bytes::setLe16(e, 6, 7);
    // Writes a length byte and then the characters, with no terminator. The text must fit its
    // field: at most 8 characters for the PIN and 30 for the password or the name.
    auto shortString = [&](size_t at, const char* s) {
        e[at] = uint8_t(strlen(s));
        memcpy(&e[at + 1], s, strlen(s));
    };
    shortString(8, pin);
    shortString(18, password);
    shortString(50, name);
    for (size_t i = 0; i < counties.size(); ++i)
        bytes::setLe32(e, 82 + 4 * i, counties[i]);
    // Fills the reserved bytes with A0 to AF, so that an editor which cleared or shifted them
    // would be noticed.
    for (size_t i = 98; i < 114; ++i)
        e[i] = uint8_t(0xA0 + i - 98);
    return e;
}

const QStringList kCountyItems = {"Albany, WY (56001)", "Big Horn, WY (56003)", "Campbell, WY (56005)",
                                  "State of Wyoming (56000)"};

// Follows one ordinary account through show and read, first untouched and then edited. The account
// deliberately holds what the widgets cannot fully show: partial right groups, a county that is
// not offered, a fourth county and reserved bytes. All of these but the unlisted county must
// survive.
TEST(UserAccountPanel, ShowsTheAccountMaskedAndReadsBackOnlyItsFields)
{
    ui::UserAccountPanel panel;
    // Rights 0x0003: part of "Configuration"; 0x0020: part of "EAS Alerts".
    const auto shown = AccountBytes(501, 0x05, 0x0023, "1234", "secret1", "Operator", {56003, 77777, 56001, 56005});
    panel.show(shown, kCountyItems, false, false);

    EXPECT_EQ(panel.name()->text(), "Operator");
    for (QLineEdit* e : {panel.pin(), panel.pinConfirm(), panel.password(), panel.passwordConfirm()})
        EXPECT_EQ(e->echoMode(), QLineEdit::Password) << e->objectName().toStdString();
    // Both flags passed to show are false here, so the account is an ordinary one and its secrets
    // may not be revealed.
    EXPECT_FALSE(panel.showSecrets()->isEnabled());
    // 77777 is not among the items: the lists fill in order with what is.
    EXPECT_EQ(panel.county(0)->currentText(), "Big Horn, WY (56003)");
    EXPECT_EQ(panel.county(1)->currentText(), "Albany, WY (56001)");
    // The third list stays empty although 56005 is among the items. That number sits in the fourth
    // slot, which the three lists neither show nor move up.
    EXPECT_EQ(panel.county(2)->currentIndex(), -1);
    // 0x0023 touches the first group through 0x0003 and the third through 0x0020. One bit of a
    // group is enough to check its box.
    const bool rights[] = {true, false, true, false};
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(panel.rights()->item(i)->checkState() == Qt::Checked, rights[i]) << i;
    // Interface boxes map straight to bits, so 0x05 checks boxes 0 and 2.
    const bool ports[] = {true, false, true, false, false};
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(panel.interfaces()->item(i)->checkState() == Qt::Checked, ports[i]) << i;

    // Unchanged, the account reads back byte for byte but for the three
    // county slots, which the lists own.
    std::vector<uint8_t> back(128, 0xEE);
    // The buffer starts as 0xEE throughout, a value the account contains nowhere, so the
    // comparison also proves that read writes all 128 bytes, including those no widget shows.
    panel.read(false, back);
    auto expected = shown;
    // Dropping 77777 closes the gap: 56003 and 56001 take the first two slots and the third
    // becomes zero. The fourth, at offset 94, is not touched.
    bytes::setLe32(expected, 82, 56003);
    bytes::setLe32(expected, 86, 56001);
    bytes::setLe32(expected, 90, 0);
    EXPECT_EQ(back, expected);

    // Edited: a right checked anew gets its whole group, one unchecked goes,
    // a partial right left alone stays partial.
    panel.rights()->item(0)->setCheckState(Qt::Unchecked);
    panel.rights()->item(1)->setCheckState(Qt::Checked);
    panel.interfaces()->item(4)->setCheckState(Qt::Checked);
    // Item 3 is the whole-state entry, so the third slot at offset 90 receives 56000.
    panel.county(2)->setCurrentIndex(3);
    // Eight digits fill the PIN field completely. The confirmation is left alone on purpose, as
    // read does not compare the two; that is the job of validate.
    panel.pin()->setText("98765432");
    panel.read(false, back);
    // Unchecking the first group removes 0x0003, checking the second adds 0x0010, and the partial
    // 0x0020 of the third is kept, which gives 0x0030.
    EXPECT_EQ(bytes::le16(back, 4), 0x0010 | 0x0020);
    // Box 4 adds 0x10 to the stored 0x05.
    EXPECT_EQ(bytes::le16(back, 2), 0x15);
    EXPECT_EQ(bytes::le32(back, 90), 56000u);
    EXPECT_EQ(bytes::le32(back, 94), 56005u) << "the fourth county the editor cannot show stays";
    EXPECT_EQ(back[8], 8);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(&back[9]), 8), "98765432");
    EXPECT_EQ(back[98], 0xA0) << "reserved bytes stay";
}

// The administrator's name, rights and interfaces come from fixed values and not from the stored
// bytes. The account shown is therefore named Someone and has a single right bit, and reading it
// back must restore the fixed values while keeping the new password and the county.
TEST(UserAccountPanel, AdministratorKeepsItsFixedFields)
{
    ui::UserAccountPanel panel;
    const ua::Account admin = ua::administrator();
    const auto shown = AccountBytes(admin.userNumber, 0x01, 0x0001, "1111", "adminpw1", "Someone", {56001});
    panel.show(shown, kCountyItems, true, true);
    EXPECT_FALSE(panel.name()->isEnabled());
    EXPECT_FALSE(panel.rights()->isEnabled());
    EXPECT_FALSE(panel.interfaces()->isEnabled());
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(panel.rights()->item(i)->checkState(), Qt::Checked);
    // Allowed to see the secrets: masked until asked.
    EXPECT_EQ(panel.password()->echoMode(), QLineEdit::Password);
    panel.showSecrets()->setChecked(true);
    EXPECT_EQ(panel.password()->echoMode(), QLineEdit::Normal);

    panel.password()->setText("newadmin");
    std::vector<uint8_t> back(128, 0);
    panel.read(true, back);
    // The decoder works on a whole accounts record, so the 128 bytes are placed in entry 0 of an
    // otherwise zeroed one.
    std::vector<uint8_t> record(ua::kLength, 0);
    std::copy(back.begin(), back.end(), ua::entry(std::span<uint8_t>(record), 0).begin());
    const ua::Account read = ua::account(record, 0);
    EXPECT_EQ(read.name, admin.name);
    EXPECT_EQ(read.permissions, admin.permissions);
    EXPECT_EQ(read.interfaces, admin.interfaces);
    EXPECT_EQ(read.userNumber, admin.userNumber);
    EXPECT_EQ(read.password, "newadmin");
    EXPECT_EQ(read.counties[0], 56001u);
}

// Every case starts from the same acceptable account and makes one edit, so a refusal can be
// traced to that edit. The untouched first case passes only because show fills both confirmation
// fields too.
TEST(UserAccountPanel, ValidationRefusesWhatTheUnitWouldNot)
{
    std::vector<uint8_t> accounts(ua::kLength, 0);
    ua::defaults(accounts);
    ua::Account other;
    other.name = "Other User";
    other.pin = "5555";
    other.password = "otherpw1";
    other.interfaces = 1;
    other.permissions = 0x10;
    other.counties[0] = 56001;
    // An index of -1 adds a new entry. The result must be above 0 because entry 0 is the
    // administrator.
    const int otherIndex = ua::put(accounts, other, -1);
    ASSERT_GT(otherIndex, 0);

    struct Case {
        const char* what;
        std::function<void(ui::UserAccountPanel&)> edit;
        // -1 stands for a new account. 1 is only a marker for the stored account and is replaced
        // by its real index in the loop.
        int index;
        bool valid;
    };
    const Case cases[] = {
        {"a good new account", [](auto&) {}, -1, true},
        {"name of 3", [](auto& p) { p.name()->setText("Bob"); }, -1, false},
        {"PIN confirmation differs", [](auto& p) { p.pinConfirm()->setText("1235"); }, -1, false},
        {"password confirmation differs", [](auto& p) { p.passwordConfirm()->setText("x"); }, -1, false},
        {"PIN 12a4",
         [](auto& p) {
             p.pin()->setText("12a4");
             p.pinConfirm()->setText("12a4");
         },
         -1, false},
        {"PIN 1234x",
         [](auto& p) {
             p.pin()->setText("1234x");
             p.pinConfirm()->setText("1234x");
         },
         -1, true},
        {"password with a slash early",
         [](auto& p) {
             // Long enough and confirmed correctly, so the slash in third place is the one reason
             // left to refuse it.
             p.password()->setText("ab/defgh");
             p.passwordConfirm()->setText("ab/defgh");
         },
         -1, false},
        {"no county", [](auto& p) { p.county(0)->setCurrentIndex(-1); }, -1, false},
        {"another account's name", [](auto& p) { p.name()->setText("Other User"); }, -1, false},
        {"another account's PIN",
         [](auto& p) {
             p.pin()->setText("5555");
             p.pinConfirm()->setText("5555");
         },
         -1, false},
        {"another account's password",
         [](auto& p) {
             p.password()->setText("otherpw1");
             p.passwordConfirm()->setText("otherpw1");
         },
         -1, false},
        {"its own name, editing itself", [](auto& p) { p.name()->setText("Other User"); }, 1, true},
    };
    for (const Case& c : cases) {
        ui::UserAccountPanel panel;
        panel.show(AccountBytes(0, 1, 0x10, "1234", "goodpass", "New User", {56001}), kCountyItems, false, false);
        c.edit(panel);
        // The entry being edited is left out of the duplicate check. Without its index, the last
        // case would collide with its own stored name.
        const int index = c.index == 1 ? otherIndex : c.index;
        EXPECT_EQ(panel.validate(accounts, index), c.valid) << c.what;
    }
}

// --- Station identification message

TEST(StationMessagePanel, ModeRulesAndReadBack)
{
    ui::StationMessagePanel panel;
    std::vector<uint8_t> record(sm::kLength, 0);
    sm::defaults(record);
    record[sm::kMode] = sm::kCaption;
    record[sm::kColour] = 3;
    record[sm::kLine] = 4;
    record[sm::kJustification] = 1;
    record[sm::kDuration] = 90;
    sm::setText(record, "WXYZ-TV");
    panel.show(record);
    EXPECT_EQ(panel.text()->toPlainText(), "WXYZ-TV");
    EXPECT_EQ(panel.duration()->value(), 90);
    EXPECT_TRUE(panel.duration()->isEnabled());
    EXPECT_EQ(panel.textLabel()->text(), "Text for the Station ID Message (25 characters max)");

    std::vector<uint8_t> back(sm::kLength, 0xEE);
    // Starting from 0xEE shows that read also writes the unused bytes, which are expected to be
    // zero.
    panel.read(back);
    std::vector<uint8_t> expected(sm::kLength, 0);
    // Offsets are written as plain numbers to pin the stored layout itself: five settings bytes,
    // the text length at 12 and the characters from 13.
    expected[0] = 1, expected[1] = 3, expected[2] = 4, expected[3] = 1, expected[4] = 90;
    expected[12] = 7;
    memcpy(&expected[13], "WXYZ-TV", 7);
    EXPECT_EQ(back, expected);

    // The mode value doubles as the list index. Choosing the crawl replaces the duration of 90
    // with 30 and the justification of 1 with 0, then locks both fields.
    panel.mode()->setCurrentIndex(sm::kCrawl);
    EXPECT_EQ(panel.duration()->value(), 30);
    EXPECT_FALSE(panel.duration()->isEnabled());
    EXPECT_EQ(panel.justification()->currentIndex(), 0);
    EXPECT_FALSE(panel.justification()->isEnabled());
    EXPECT_EQ(panel.textLimit(), 242);
    EXPECT_EQ(panel.description()->text(),
              "The Station ID message will be displayed\nevery hour as a crawl on the internal CG");

    // Disabling discards the text as well as locking the field, so going back to another mode does
    // not bring WXYZ-TV back.
    panel.mode()->setCurrentIndex(sm::kDisabled);
    EXPECT_TRUE(panel.text()->toPlainText().isEmpty());
    EXPECT_FALSE(panel.text()->isEnabled());
    EXPECT_FALSE(panel.line()->isEnabled());
    EXPECT_EQ(panel.textLabel()->text(), "Text for the Station ID Message");

    // A caption keeps at most 25 characters.
    panel.mode()->setCurrentIndex(sm::kCaption);
    panel.text()->setPlainText(QString(30, QLatin1Char('A')));
    EXPECT_EQ(panel.text()->toPlainText().size(), 25);
}

// Opening and saving a message must not alter a line number the operator never touched. 12
// therefore comes back as stored, and only a change in the line field replaces it.
TEST(StationMessagePanel, TheUnitsOwnLineStaysUntilChanged)
{
    ui::StationMessagePanel panel;
    std::vector<uint8_t> record(sm::kLength, 0);
    sm::defaults(record);
    record[sm::kMode] = sm::kCrawl;
    record[sm::kLine] = 12;
    panel.show(record);
    std::vector<uint8_t> back(sm::kLength, 0);
    panel.read(back);
    EXPECT_EQ(back[sm::kLine], 12);
    panel.line()->setValue(3);
    panel.read(back);
    EXPECT_EQ(back[sm::kLine], 3);
}

// --- The pages' commands

// Plays the operator: once the editor window is up, runs `act` (which
// answers it). A zero-interval timer, because the click that opens the
// editor may run the event loop before the page starts waiting.
class Operator {
public:
    // Takes the window pointer by reference and looks at it on each tick, so the pointer variable
    // must outlive this object. The acts run in order, at most one per tick.
    Operator(ui::Twnd_endec_cfg_gui*& dialog, std::vector<std::function<void(ui::Twnd_endec_cfg_gui&)>> acts)
        : acts_(std::move(acts))
    {
        timer_.setInterval(0);
        QObject::connect(&timer_, &QTimer::timeout, [this, &dialog] {
            // An act runs only while the page is waiting for an answer. After an accept, the next
            // act is held back until the page has dealt with it and set the answer to pending
            // again, as it does after a refused account or a test request.
            if (!dialog || !dialog->isVisible() || dialog->answer() != ui::EditorAnswer::Pending ||
                next_ >= acts_.size())
                return;
            // The index moves on before the act starts, so if the act runs the event loop, the
            // next tick cannot start the same act twice.
            acts_[next_++](*dialog);
        });
        timer_.start();
    }
    // Counts acts that were started. Tests compare it with the number supplied to make sure the
    // window really was answered.
    size_t done() const { return next_; }

private:
    QTimer timer_;
    std::vector<std::function<void(ui::Twnd_endec_cfg_gui&)>> acts_;
    size_t next_ = 0;
};

// Members are initialized in declaration order and depend on it: the tool needs the directory, the
// binder needs the tool's image, and the context needs all of these plus the host and the window.
class EditorPagesTest : public ::testing::Test {
protected:
    QTemporaryDir dir;
    app::Tool tool{app::Workspace::at(dir.path())};
    ui::ViewBinder binder{tool.image()};
    link::ScriptedHost host;
    // Kept as a plain pointer because Operator binds to the pointer itself. The destructor body
    // deletes it, which happens before the members it may use are destroyed.
    ui::Twnd_endec_cfg_gui* dialog = new ui::Twnd_endec_cfg_gui;
    ui::ConfigPageContext context = [this] {
        ui::ConfigPageContext c{tool, binder, host};
        c.endecDialog = dialog;
        // Reads the member when called, not now. mainPassword is declared further down and does
        // not exist yet while the context is being built, and tests change it later.
        c.mainPassword = [this] { return mainPassword; };
        return c;
    }();
    QString mainPassword;
    int changedCalls = 0;

    ~EditorPagesTest() override { delete dialog; }
    // The span refers to the image's own bytes, so tests can seed a section directly and see later
    // edits through it. Writing this way does not set the section's changed mark.
    std::span<uint8_t> record(Section s) { return tool.image().record(s); }
};

TEST_F(EditorPagesTest, CountiesAddAndEditGoThroughTheWindow)
{
    ct::defaults(record(Section::CountyTable));
    ct::put(record(Section::CountyTable), 1003, ct::kAllParts);
    ui::CountiesPage page(context, nullptr);
    page.changed = [this] { ++changedCalls; };

    // Add two Wyoming counties: the whole state comes with them.
    {
        // Must exist before the click, which does not return until the window is answered. The
        // enclosing block then destroys it, so its timer cannot answer the next editor.
        Operator op(dialog, {[](ui::Twnd_endec_cfg_gui& d) {
                        ui::AddCountiesPanel& p = *d.addCountiesPanel();
                        p.states()->setCurrentText("Wyoming");
                        p.counties()->item(0)->setSelected(true);
                        p.counties()->item(1)->setSelected(true);
                        p.acceptButton()->click();
                    }});
        page.addButton()->click();
        EXPECT_EQ(op.done(), 1u);
    }
    const auto table = record(Section::CountyTable);
    // One county was there before, and the two selected ones bring 56000 with them: 1 + 3 = 4.
    EXPECT_EQ(ct::countInUse(table), 4u);
    for (uint32_t n : {56000u, 56001u, 56003u})
        EXPECT_GE(ct::find(table, n), 0) << n;
    EXPECT_TRUE(tool.image().changed(Section::CountyTable));
    // One notification covers the whole addition, not one per entry.
    EXPECT_EQ(changedCalls, 1);
    EXPECT_FALSE(dialog->isVisible());

    // Edit the parts of 56001; then the same with CANCEL changes nothing.
    {
        Operator op(dialog, {[](ui::Twnd_endec_cfg_gui& d) {
                        d.subdivisionsPanel()->boxes()->item(0)->setCheckState(Qt::Unchecked);
                        d.subdivisionsPanel()->acceptButton()->click();
                    }});
        page.editCounty(56001);
    }
    // Clearing box 0 removes bit 0 and leaves the other parts set.
    EXPECT_EQ(ct::parts(table, size_t(ct::find(table, 56001))), ct::kAllParts & ~1u);
    EXPECT_EQ(changedCalls, 2);
    {
        Operator op(dialog, {[](ui::Twnd_endec_cfg_gui& d) {
                        d.subdivisionsPanel()->boxes()->item(1)->setCheckState(Qt::Unchecked);
                        d.subdivisionsPanel()->cancelButton()->click();
                    }});
        page.editCounty(56001);
    }
    EXPECT_EQ(ct::parts(table, size_t(ct::find(table, 56001))), ct::kAllParts & ~1u);
    // Still 2, because a cancelled edit sends no notification.
    EXPECT_EQ(changedCalls, 2);
}

TEST_F(EditorPagesTest, SubdivisionsNameTheirCountyAsTheCountiesPageShowsIt)
{
    ct::defaults(record(Section::CountyTable));
    struct Case {
        uint32_t location;
        const char* shown;
    } cases[] = {
        {18097, "Marion, IN"},
        {56001, "Albany, WY"},
        // A location without a state shows its name alone.
        {98000, "St Lawrence River above St Regis"},
    };
    for (const Case& k : cases)
        ASSERT_GE(ct::put(record(Section::CountyTable), k.location, ct::kAllParts), 0);
    ui::CountiesPage page(context, nullptr);
    EXPECT_EQ(page.licensedCountyLabel()->text(), "Marion, IN");
    for (const Case& k : cases) {
        SCOPED_TRACE(k.shown);
        // The grid's own cells: name, and state when there is one.
        const int row = page.model()->rowOfKey(k.location);
        // The row is looked up by location number, so the test does not depend on how the grid
        // orders its counties.
        ASSERT_GE(row, 0);
        QString cells = page.model()->index(row, 1).data().toString();
        const QString state = page.model()->index(row, 2).data().toString();
        if (!state.isEmpty())
            cells += ", " + state;
        ASSERT_EQ(cells, k.shown);

        QString seen;
        Operator op(dialog, {[&seen](ui::Twnd_endec_cfg_gui& d) {
                        EXPECT_TRUE(d.subdivisionsPanel()->isVisibleTo(&d));
                        const QLabel* label = d.subdivisionsPanel()->countyLabel();
                        // A hidden label leaves the text empty, so the comparison below fails even
                        // if the label holds the right words. Visibility is tested relative to the
                        // window, as only its own layout matters here.
                        seen = label->isVisibleTo(&d) ? label->text() : QString();
                        d.subdivisionsPanel()->cancelButton()->click();
                    }});
        page.editCounty(k.location);
        EXPECT_EQ(op.done(), 1u);
        EXPECT_EQ(seen, k.shown);
    }
}

// With 63 counties stored, Albany and the whole state would make 65. The addition is dropped as a
// whole, and the warning comes from the window's message hook, not from the operator host.
TEST_F(EditorPagesTest, CountyLimitIsTheWindowsOwnMessage)
{
    ct::defaults(record(Section::CountyTable));
    for (uint32_t i = 0; i < 63; ++i)
        ASSERT_GE(ct::put(record(Section::CountyTable), 1001 + 2 * i, ct::kAllParts), 0);
    std::vector<QString> shown;
    // Replaces the window's message hook, so the text is recorded for the checks below.
    dialog->message = [&shown](const QString&, const QString& text) { shown.push_back(text); };
    ui::CountiesPage page(context, nullptr);
    page.changed = [this] { ++changedCalls; };
    Operator op(dialog, {[](ui::Twnd_endec_cfg_gui& d) {
                    d.addCountiesPanel()->states()->setCurrentText("Wyoming");
                    d.addCountiesPanel()->counties()->item(0)->setSelected(true);
                    d.addCountiesPanel()->acceptButton()->click();
                }});
    page.addCounties();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0], "A maximum of 64 counties is supported.");
    EXPECT_EQ(ct::countInUse(record(Section::CountyTable)), 63u);
    EXPECT_EQ(changedCalls, 0);
    // Also shows that the 63 entries seeded above did not set the mark by themselves.
    EXPECT_FALSE(tool.image().changed(Section::CountyTable));
}

TEST_F(EditorPagesTest, UsersAddEditAndTheAdministratorRule)
{
    auto accounts = record(Section::UserAccounts);
    ua::defaults(accounts);
    ct::defaults(record(Section::CountyTable));
    ct::put(record(Section::CountyTable), 56001, ct::kAllParts);
    ui::UsersPage page(context, nullptr);
    page.changed = [this] { ++changedCalls; };
    const ua::Account admin = ua::account(accounts, 0);

    // The administrator without its password on the Main page: refused.
    mainPassword = "not-the-admin";
    // No Operator is needed: the refusal comes before the window opens, so the call returns by
    // itself.
    page.editUser(admin.userNumber);
    ASSERT_EQ(host.shown.size(), 1u);
    EXPECT_EQ(host.shown[0].text.toStdString(), ui::kAdministratorLockedText);
    EXPECT_FALSE(dialog->isVisible());

    // A new account: refused once (PIN confirmation), then accepted.
    auto fill = [](ui::Twnd_endec_cfg_gui& d, const char* pin2) {
        // Fills in the complete form on each attempt. Only the PIN confirmation varies, so 2469
        // against 2468 is the single cause of the first refusal.
        ui::UserAccountPanel& p = *d.userPanel();
        p.name()->setText("Night Shift");
        p.pin()->setText("2468");
        p.pinConfirm()->setText(pin2);
        p.password()->setText("nightpw1");
        p.passwordConfirm()->setText("nightpw1");
        p.interfaces()->item(4)->setCheckState(Qt::Checked);
        p.rights()->item(2)->setCheckState(Qt::Checked);
        p.county(0)->setCurrentIndex(0);
        p.acceptButton()->click();
    };
    {
        Operator op(dialog, {[&](auto& d) { fill(d, "2469"); }, [&](auto& d) { fill(d, "2468"); }});
        page.addUser();
        // Both acts ran within one addUser call: the refusal kept the editor going and the second
        // answer ended it.
        EXPECT_EQ(op.done(), 2u);
    }
    // The first message is the administrator refusal from above, so the rejected account adds
    // exactly one.
    ASSERT_EQ(host.shown.size(), 2u);
    EXPECT_EQ(host.shown[1].title.toStdString(), ui::kUserRejectedTitle);
    EXPECT_EQ(host.shown[1].text.toStdString(), ui::kUserRejectedText);
    const int index = ua::find(accounts, 0, "Night Shift", {}, {});
    ASSERT_GT(index, 0);
    const ua::Account added = ua::account(accounts, size_t(index));
    EXPECT_EQ(added.pin, "2468");
    // Exact equality shows that a new account starts with no interface checked; the same holds for
    // the rights below.
    EXPECT_EQ(added.interfaces, ua::kEthernet);
    EXPECT_EQ(added.permissions, ua::kEasAlerts);
    EXPECT_EQ(added.counties[0], 56001u);
    EXPECT_TRUE(tool.image().changed(Section::UserAccounts));
    EXPECT_EQ(changedCalls, 1);

    // With the administrator's password the administrator opens; accepting
    // it unchanged stores nothing new.
    mainPassword = QString::fromStdString(admin.password);
    {
        Operator op(dialog, {[](auto& d) {
                        EXPECT_FALSE(d.userPanel()->name()->isEnabled());
                        // A county is picked before accepting, because an account without one is
                        // refused.
                        d.userPanel()->county(0)->setCurrentIndex(0);
                        d.userPanel()->acceptButton()->click();
                    }});
        page.editUser(admin.userNumber);
        EXPECT_EQ(op.done(), 1u);
    }
    EXPECT_EQ(ua::account(accounts, 0).name, admin.name);
    EXPECT_EQ(ua::account(accounts, 0).password, admin.password);

    // A full table refuses Add before any editor opens.
    for (int i = 0; ua::validCount(accounts) < ua::kEntryCount; ++i) {
        ua::Account a;
        // The counter keeps names, PINs and passwords distinct: User 100 has PIN 7000 and pass100,
        // the next one 101, 7001 and pass101.
        a.name = "User " + std::to_string(100 + i);
        a.pin = std::to_string(7000 + i);
        a.password = "pass" + std::to_string(100 + i);
        a.interfaces = 1;
        a.counties[0] = 56001;
        // The loop ends only when the table is full, so a failed insertion has to stop the test or
        // it would run forever.
        ASSERT_GE(ua::put(accounts, a, -1), 0);
    }
    const size_t before = host.shown.size();
    page.addUser();
    ASSERT_EQ(host.shown.size(), before + 1);
    EXPECT_EQ(host.shown.back().text.toStdString(), ua::kFullTableMessage);
    EXPECT_FALSE(dialog->isVisible());
}

// The test button hands the edited message to the page's callback and leaves the editor open, so a
// second act is needed to accept it. Only the state after accepting is checked in the image.
TEST_F(EditorPagesTest, StationMessageStoresOnAcceptAndTestsWithoutClosing)
{
    sm::defaults(record(Section::StationMessages));
    ui::GeneralPage page(context, nullptr);
    std::vector<std::vector<uint8_t>> tested;
    // Copies the bytes, since the span is only a view and the checks run after the editor has
    // closed.
    page.testStationMessage = [&tested](std::span<const uint8_t> r) { tested.emplace_back(r.begin(), r.end()); };
    Operator op(dialog, {[](auto& d) {
                             d.stationPanel()->mode()->setCurrentIndex(sm::kCaption);
                             d.stationPanel()->text()->setPlainText("KTMP");
                             d.stationPanel()->testButton()->click();
                         },
                         [](auto& d) { d.stationPanel()->acceptButton()->click(); }});
    page.stationMessageButton()->click();
    EXPECT_EQ(op.done(), 2u);
    ASSERT_EQ(tested.size(), 1u);
    EXPECT_EQ(tested[0][sm::kMode], sm::kCaption);
    EXPECT_EQ(sm::text(tested[0]), "KTMP");
    EXPECT_EQ(sm::text(record(Section::StationMessages)), "KTMP");
    EXPECT_TRUE(tool.image().changed(Section::StationMessages));
}

}  // namespace
