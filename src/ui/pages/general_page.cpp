#include "ui/pages/general_page.h"

#include "app/core/tool.h"
#include "config/eas_config.h"
#include "config/sections.h"
#include "ui/dialogs/endec_cfg_dialog.h"
#include "ui/dialogs/station_message_panel.h"

#include "common/bytes.h"
#include "common/time_zones.h"
#include "config/device_config.h"
#include "config/nic_config.h"
#include "config/record_fields.h"
#include "config/system_config.h"

#include <QAbstractItemView>
#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QVBoxLayout>

#include <algorithm>
#include <array>
#include <string>

namespace tempesta::ui {

namespace general_view {

int timeZoneItem(uint32_t zone)
{
    // Zone 1 has no item of its own: it shows as the first zone.
    if (zone <= 1 || zone >= uint32_t(unit_time::kTimeZoneCount))
        return 0;
    return int(zone) - 1;
}

uint16_t timeZoneOfItem(int item) { return item <= 0 || item >= kTimeZoneItems ? 0 : uint16_t(item + 1); }

namespace {
constexpr std::array<uint8_t, kPrinterItems> kPrinterValues = {0, 1, 60, 80, 100, 120};
}

int printerItem(uint32_t value)
{
    if (value >= 1 && value <= 49)
        return 1;
    if (value >= 50 && value <= 69)
        return 2;
    if (value >= 70 && value <= 89)
        return 3;
    if (value >= 90 && value <= 109)
        return 4;
    if (value >= 110 && value <= 120)
        return 5;
    return 0;
}

uint8_t printerOfItem(int item) { return item < 0 || item >= kPrinterItems ? 0 : kPrinterValues[size_t(item)]; }

}  // namespace general_view

namespace {

namespace si = config::system_info;
namespace di = config::device_info;
using config::Section;
using Record = std::span<const uint8_t>;
using Out = std::span<uint8_t>;

constexpr std::array<const char*, 3> kOriginatorCodes = {"CIV", "EAS", "WXR"};
constexpr int kDefaultOriginatorItem = 1;  // "EAS"

// Item indexes the interlocks reset to.
constexpr int kRwtDisabledItem = 0;
constexpr int kAlwaysAutomaticItem = 0;
constexpr int kAlwaysManualItem = 1;
constexpr int kRwtLatestHourDefault = 23;
constexpr int kRwtMinHourSpan = 3;
constexpr int kHourMax = 23;
constexpr int kClockCorrectionMax = 900;  // seconds per week
constexpr int kAnalogDelayMax = 255;      // seconds
constexpr int kComboMinimumCharacters = 5;
constexpr int kPopupMarginPx = 24;

QComboBox* MakeCombo(const char* name, const QStringList& items, QWidget* parent)
{
    auto* c = new QComboBox(parent);
    c->setObjectName(QString::fromLatin1(name));
    c->addItems(items);
    // Long item texts do not widen the page past the window; the list that
    // drops down shows them whole.
    c->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    c->setMinimumContentsLength(kComboMinimumCharacters);
    c->view()->setMinimumWidth(c->view()->sizeHintForColumn(0) + kPopupMarginPx);
    return c;
}

QSpinBox* MakeSpin(const char* name, int min, int max, QWidget* parent)
{
    auto* s = new QSpinBox(parent);
    s->setObjectName(QString::fromLatin1(name));
    s->setRange(min, max);
    return s;
}

QCheckBox* MakeCheck(const char* name, const char* text, QWidget* parent)
{
    auto* c = new QCheckBox(QString::fromLatin1(text), parent);
    c->setObjectName(QString::fromLatin1(name));
    return c;
}

QFormLayout* MakeForm(QWidget* box)
{
    auto* f = new QFormLayout(box);
    f->setContentsMargins(6, 4, 6, 4);
    f->setVerticalSpacing(3);
    f->setFieldGrowthPolicy(QFormLayout::AllNonFixedFieldsGrow);
    return f;
}

QGroupBox* MakeGroup(const char* name, const char* title, QWidget* parent)
{
    auto* g = new QGroupBox(QString::fromLatin1(title), parent);
    g->setObjectName(QString::fromLatin1(name));
    return g;
}

void SetItem(QComboBox* c, int item)
{
    const QSignalBlocker block(c);
    c->setCurrentIndex(std::clamp(item, 0, c->count() - 1));
}

void SetValue(QSpinBox* s, int v)
{
    const QSignalBlocker block(s);
    s->setValue(v);
}

QStringList Days(int first, int count)
{
    static const char* const kDays[] = {"Sunday", "Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday"};
    QStringList l;
    for (int i = first; i < first + count; ++i)
        l << QString::fromLatin1(kDays[i]);
    return l;
}

}  // namespace

GeneralPage::GeneralPage(ConfigPageContext context, QWidget* parent) : QWidget(parent), c_(context)
{
    setObjectName("tab_general");
    auto* grid = new QGridLayout(this);
    grid->setContentsMargins(4, 4, 4, 4);
    grid->setSpacing(4);

    auto* system = MakeGroup("grp_system_settings", "System Settings", this);
    auto* eas = MakeGroup("grp_eas_settings", "EAS Settings", this);
    auto* rwt = MakeGroup("grp_auto_rwt", "Automatic RWT", this);
    auto* manual = MakeGroup("grp_manual_mode", "Automatic / Manual Mode", this);
    auto* cg = MakeGroup("grp_char_generators", "Character Generators", this);
    auto* gpi = MakeGroup("grp_gpi", "General Purpose Inputs", this);
    buildSystemSettings(system);
    buildEasSettings(eas);
    buildAutomaticRwt(rwt);
    buildManualMode(manual);
    buildCharacterGenerators(cg);
    buildInputs(gpi);

    grid->addWidget(system, 0, 0);
    grid->addWidget(gpi, 1, 0);
    grid->addWidget(eas, 0, 1);
    grid->addWidget(cg, 1, 1);
    grid->addWidget(rwt, 0, 2);
    grid->addWidget(manual, 1, 2);
    grid->setRowStretch(2, 1);
    for (int col = 0; col < 3; ++col)
        grid->setColumnStretch(col, 1);

    bindSystem();
    bindDevice();

    // The binder is the window's, shared by every page: its hooks are
    // chained, and run here only while this page exists.
    QPointer<GeneralPage> self(this);
    auto before = c_.binder.beforeApply;
    c_.binder.beforeApply = [self, before](QWidget* changed) {
        if (before)
            before(changed);
        if (self)
            self->systemInterlocks(changed);
    };
    c_.binder.followUpdates(this, [this](Section s) {
        if (s == Section::SystemConfig)
            updateSystemStates();
    });
    updateSystemStates();
}

void GeneralPage::buildSystemSettings(QWidget* box)
{
    auto* f = MakeForm(box);
    QStringList zones;
    for (int item = 0; item < general_view::kTimeZoneItems; ++item) {
        const std::string_view name = unit_time::kTimeZoneTable[general_view::timeZoneOfItem(item)].displayName;
        zones << QString::fromLatin1(name.data(), qsizetype(name.size()));
    }
    timeZone_ = MakeCombo("combo_time_zone", zones, box);
    clockCorrection_ = MakeSpin("spin_clock_correction", -kClockCorrectionMax, kClockCorrectionMax, box);
    clockCorrection_->setSuffix(QStringLiteral(" s/week"));
    dvsDelay_ = MakeSpin("spin_dvs_delay", 0, kAnalogDelayMax, box);
    dvsDelay_->setSuffix(QStringLiteral(" s"));
    dvsDelay_->setToolTip(QStringLiteral("Delay of the analog playback after network alerts are delivered"));
    customMessages_ = MakeCheck("cb_enable_custom_msg", "Enable Custom Messages", box);
    cap_ = MakeCheck("cb_enable_cap", "Enable CAP Alerts", box);
    logUserActivity_ = MakeCheck("cb_log_user_activity", "Log User Activity", box);
    eacLogs_ = MakeCheck("cb_enable_eac_logs", "Log Network Devices", box);
    lptMode_ = MakeCombo("combo_lpt_mode",
                         {"OFF", "ON", "On, 60 lines", "On, 80 Lines", "On, 100 Lines", "On, 120 Lines"}, box);
    f->addRow(QStringLiteral("Time Zone"), timeZone_);
    f->addRow(QStringLiteral("Clock Correction"), clockCorrection_);
    f->addRow(QStringLiteral("Analog Delay"), dvsDelay_);
    f->addRow(customMessages_);
    f->addRow(cap_);
    f->addRow(logUserActivity_);
    f->addRow(eacLogs_);
    f->addRow(QStringLiteral("Printer (LPT)"), lptMode_);
}

void GeneralPage::buildEasSettings(QWidget* box)
{
    auto* f = MakeForm(box);
    language_ = MakeCombo("combo_language", {"English", "Spanish", "English and Spanish"}, box);
    eanText_ = MakeCombo(
        "combo_EAN_text",
        {"Standard EAS Code Translation", "EAS Translation, Area \"United States\"", "EAS Handbook Scripts"}, box);
    eanChannel_ = MakeCombo("combo_ean_chan",
                            {"Channel 1", "Channel 2", "Channel 3", "Channel 4", "Channel 5", "Channel 6"}, box);
    stationId_ = new QLineEdit(box);
    stationId_->setObjectName("edit_station_id");
    stationId_->setMaxLength(int(si::kStationIdMax));
    localArea_ = new QLineEdit(box);
    localArea_->setObjectName("edit_local_area");
    originator_ =
        MakeCombo("combo_originator",
                  {"CIV - Civil Authorities", "EAS - EAS Participant", "WXR - National Weather Service"}, box);
    f->addRow(QStringLiteral("Language"), language_);
    f->addRow(QStringLiteral("EAN Text"), eanText_);
    f->addRow(QStringLiteral("EAN Channel"), eanChannel_);
    f->addRow(QStringLiteral("Station ID"), stationId_);
    f->addRow(QStringLiteral("Local Area"), localArea_);
    f->addRow(QStringLiteral("Originator"), originator_);
}

void GeneralPage::buildAutomaticRwt(QWidget* box)
{
    auto* f = MakeForm(box);
    rwtMode_ = MakeCombo("combo_auto_rwt_mode",
                         {"Disabled", "Enabled Using County of License", "Enabled Using Selected Counties"}, box);
    rwtMinDay_ = MakeCombo("combo_rwt_min_day", Days(0, 5), box);  // Sunday-Thursday
    rwtMaxDay_ = MakeCombo("combo_rwt_max_day", Days(2, 5), box);  // Tuesday-Saturday
    rwtMinHour_ = MakeSpin("spin_rwt_min_hour", 0, 20, box);
    rwtMaxHour_ = MakeSpin("spin_rwt_max_hour", 3, kHourMax, box);
    f->addRow(rwtMode_);
    f->addRow(QStringLiteral("Earliest Day"), rwtMinDay_);
    f->addRow(QStringLiteral("Latest Day"), rwtMaxDay_);
    f->addRow(QStringLiteral("Earliest Hour"), rwtMinHour_);
    f->addRow(QStringLiteral("Latest Hour"), rwtMaxHour_);
}

void GeneralPage::buildManualMode(QWidget* box)
{
    auto* f = MakeForm(box);
    manualMode_ = MakeCombo("combo_manual_mode",
                            {"Always Automatic Mode", "Always Manual Mode", "Manual Mode During Manned Hours",
                             "Automatic Mode During Unmanned Hours"},
                            box);
    mannedMinDay_ = MakeCombo("combo_manned_min_day", Days(0, 7), box);
    mannedMaxDay_ = MakeCombo("combo_manned_max_day", Days(0, 7), box);
    mannedMinHour_ = MakeSpin("spin_manned_min_hour", 0, kHourMax, box);
    mannedMaxHour_ = MakeSpin("spin_manned_max_hour", 0, kHourMax, box);
    f->addRow(manualMode_);
    f->addRow(QStringLiteral("First Manned Day"), mannedMinDay_);
    f->addRow(QStringLiteral("Last Manned Day"), mannedMaxDay_);
    f->addRow(QStringLiteral("First Manned Hour"), mannedMinHour_);
    f->addRow(QStringLiteral("Last Manned Hour"), mannedMaxHour_);
}

void GeneralPage::buildCharacterGenerators(QWidget* box)
{
    auto* f = MakeForm(box);
    scgEnable_ = MakeCheck("cb_enable_scg", "Enable Character Generators", box);
    scgMode_ = MakeCombo("combo_scg_mode", {"Crawl Over Video Input", "Full Page Always", "Full Page During EAS"}, box);
    scgColour_ = MakeCombo("combo_scg_color",
                           {"White Text, No Background", "Black Text, No Background", "Black Text, Grey Background",
                            "White Text, Black Background", "White Text, Grey Background"},
                           box);
    scgLine_ = MakeSpin("spin_scg_line", 1, 11, box);
    scgRepeat_ = MakeSpin("spin_scg_repeat", 1, 9, box);
    cgSpeed_ = MakeSpin("spin_cg_speed", 1, 9, box);
    cgSpeed_->setToolTip(QStringLiteral("Speed of an external character generator: 1 fast ... 9 slow"));
    f->addRow(scgEnable_);
    f->addRow(QStringLiteral("Display"), scgMode_);
    f->addRow(QStringLiteral("Colour"), scgColour_);
    f->addRow(QStringLiteral("Crawl Line"), scgLine_);
    f->addRow(QStringLiteral("Crawl Repeat"), scgRepeat_);
    f->addRow(QStringLiteral("Ext. CG Speed"), cgSpeed_);
    btnStationMessage_ = new QPushButton(QStringLiteral("Station ID Message"), box);
    btnStationMessage_->setObjectName("btn_station_msg");
    f->addRow(btnStationMessage_);
    connect(btnStationMessage_, &QPushButton::clicked, this, &GeneralPage::editStationMessage);
}

void GeneralPage::editStationMessage()
{
    namespace sm = config::station_messages;
    if (editing_ || std::as_const(c_.tool.image()).record(Section::StationMessages).size() < sm::kLength)
        return;
    editing_ = true;
    Twnd_endec_cfg_gui* dialog = EndecDialogFor(c_, this);
    dialog->ShowStationMessage(std::as_const(c_.tool.image()).record(Section::StationMessages));
    dialog->stationPanel()->testButton()->setEnabled(bool(testStationMessage));
    std::vector<uint8_t> edited(sm::kLength, 0);
    EditorAnswer result = EditorAnswer::Pending;
    while ((result = dialog->waitForAnswer()) == EditorAnswer::Test) {
        dialog->ReadStationMessage(edited);
        sm::sanitize(edited);
        if (testStationMessage)
            testStationMessage(edited);
        dialog->setAnswer(EditorAnswer::Pending);
    }
    if (result == EditorAnswer::Accept)
        dialog->ReadStationMessage(edited);
    dialog->hide();
    editing_ = false;
    if (result != EditorAnswer::Accept)
        return;
    sm::sanitize(edited);
    // Looked up again: the wait ran the event loop.
    auto record = c_.tool.image().record(Section::StationMessages);
    if (std::equal(edited.begin(), edited.end(), record.begin()))
        return;
    std::copy(edited.begin(), edited.end(), record.begin());
    c_.tool.image().markChanged(Section::StationMessages);
    c_.tool.setReminderVisible(true);
}

void GeneralPage::buildInputs(QWidget* box)
{
    auto* f = MakeForm(box);
    gpi3Mode_ = MakeCombo("combo_gpi3_mode", {"Active High (Open)", "Active Low (Closed)"}, box);
    gpi4Mode_ = MakeCombo("combo_gpi4_mode", {"None", "Trigger RWT"}, box);
    f->addRow(QStringLiteral("Input 3"), gpi3Mode_);
    f->addRow(QStringLiteral("Input 4"), gpi4Mode_);
}

void GeneralPage::bindSystem()
{
    ViewBinder& b = c_.binder;
    const Section s = Section::SystemConfig;

    // A combo that shows several stored values as one item writes its value
    // only when the operator picked another item than the stored value shows,
    // so that applying another control keeps such a value (a time zone 1).
    auto manyToOne = [&b, s](QComboBox* box, size_t offset, bool wide, int (*toItem)(uint32_t), auto ofItem) {
        auto read = [offset, wide](Record r) -> uint32_t { return wide ? bytes::le16(r, offset) : r[offset]; };
        b.add({box, s, [box, read, toItem](Record r, QWidget*) { box->setCurrentIndex(toItem(read(r))); },
               [box, read, toItem, ofItem, offset, wide](QWidget*, Out r) {
                   const int item = box->currentIndex();
                   if (item < 0 || item == toItem(read(r)))
                       return;
                   if (wide)
                       bytes::setLe16(r, offset, uint16_t(ofItem(item)));
                   else
                       r[offset] = uint8_t(ofItem(item));
               }});
    };

    manyToOne(timeZone_, si::kTimeZone, true, general_view::timeZoneItem, general_view::timeZoneOfItem);
    // The board's SNTP time zone follows the unit's: programming sends the
    // unit's to both, so the record says what will be sent. Connected after
    // the binder, so the system record has taken the new zone already.
    connect(timeZone_, &QComboBox::currentIndexChanged, this, [this] {
        if (c_.binder.filling() || (c_.binder.startingUp && c_.binder.startingUp()))
            return;
        config::ConfigImage& image = c_.tool.image();
        const auto board = image.record(Section::NetworkBoardConfig);
        const std::vector<uint8_t> before(board.begin(), board.end());
        config::network_board::syncTimeZone(image);
        if (!std::equal(before.begin(), before.end(), board.begin())) {
            image.markChanged(Section::NetworkBoardConfig);
            c_.tool.setReminderVisible(true);
        }
    });
    b.spin(clockCorrection_, s, si::kClockCorrection, 2, 0, true);
    b.spin(dvsDelay_, s, si::kAnalogDelay, 1);
    b.check(customMessages_, s, si::kCustomMessages, 1, 1);
    b.check(cap_, s, si::kCapAlerts, 1, 1);
    b.check(logUserActivity_, s, si::kLogOptions, 2, si::kLogUserActivity);
    b.check(eacLogs_, s, si::kLogOptions, 2, si::kLogNetworkDevices);
    manyToOne(lptMode_, si::kPrinterMode, false, general_view::printerItem, general_view::printerOfItem);

    b.combo(rwtMode_, s, si::kAutomaticRwt, 1, {si::kRwtDisabled, si::kRwtCountyOfLicense, si::kRwtSelectedCounties});
    b.combo(rwtMinDay_, s, si::kRwtEarliestDay, 1, {1, 2, 3, 4, 5});
    b.combo(rwtMaxDay_, s, si::kRwtLatestDay, 1, {3, 4, 5, 6, 7});
    b.spin(rwtMinHour_, s, si::kRwtEarliestHour, 1);
    b.spin(rwtMaxHour_, s, si::kRwtLatestHour, 1);

    b.combo(manualMode_, s, si::kOperatingMode, 2,
            {si::kAlwaysAutomatic, si::kAlwaysManual, si::kManualWhenManned, si::kAutomaticWhenUnmanned});
    // A stored day 0 (no manned hours) has no item and shows as Sunday.
    b.combo(mannedMinDay_, s, si::kFirstMannedDay, 1, {1, 2, 3, 4, 5, 6, 7});
    b.combo(mannedMaxDay_, s, si::kLastMannedDay, 1, {1, 2, 3, 4, 5, 6, 7});
    b.spin(mannedMinHour_, s, si::kFirstMannedHour, 1);
    b.spin(mannedMaxHour_, s, si::kLastMannedHour, 1);

    b.combo(language_, s, si::kLanguage, 1, {1, 2, 3});
    b.combo(eanText_, s, si::kEanText, 1, {0, 1, 2});
    b.combo(eanChannel_, s, si::kEanChannel, 1, {1, 2, 3, 4, 5, 6});

    // The record keeps the station identifier filled up with spaces to 8
    // characters; the box shows it without them, so that it can be typed
    // into, and taking it back fills it up again to the same bytes.
    QLineEdit* id = stationId_;
    b.add({id, s,
           [id](Record r, QWidget*) {
               const std::string v = config::record_fields::shortString(r, si::kStationId, si::kStationIdMax);
               id->setText(QString::fromLatin1(v.data(), qsizetype(v.size())).trimmed());
           },
           [id](QWidget*, Out r) {
               const QByteArray t = id->text().left(int(si::kStationIdMax)).toLatin1();
               config::record_fields::setShortString(r, si::kStationId, si::kStationIdMax,
                                                     std::string_view(t.constData(), size_t(t.size())));
           }});
    b.text(localArea_, s, si::kLocalArea, si::kLocalAreaMax);

    QComboBox* orig = originator_;
    b.add({orig, s,
           [orig](Record r, QWidget*) {
               const std::string code = si::originator(r);
               const auto it = std::find(kOriginatorCodes.begin(), kOriginatorCodes.end(), code);
               orig->setCurrentIndex(it == kOriginatorCodes.end() ? kDefaultOriginatorItem
                                                                  : int(it - kOriginatorCodes.begin()));
           },
           [orig](QWidget*, Out r) {
               const int item = orig->currentIndex();
               if (item >= 0 && size_t(item) < kOriginatorCodes.size())
                   config::record_fields::setShortString(r, si::kOriginator, si::kOriginatorMax,
                                                         kOriginatorCodes[size_t(item)]);
           }});
}

void GeneralPage::bindDevice()
{
    ViewBinder& b = c_.binder;
    const Section s = Section::DeviceConfig;
    // Character generators; enable is bit 0 of the options byte (bit 1 is carried).
    b.check(scgEnable_, s, di::kCgFlags, 1, 0x01);
    b.combo(scgMode_, s, di::kCgDisplayMode, 1, {0, 1, 2});
    b.combo(scgColour_, s, di::kCgColour, 1, {0, 1, 2, 3, 4});
    b.spin(scgLine_, s, di::kCrawlLine, 1);
    b.spin(scgRepeat_, s, di::kCrawlRepeat, 1);
    b.spin(cgSpeed_, s, di::kExternalCgSpeed, 1);
    // General purpose inputs: input 3 mode is the item, input 4 is 2 for
    // "Trigger RWT"; the binder marks the section only when a byte differs.
    b.combo(gpi3Mode_, s, di::kInput3Mode, 1, {0, 1});
    b.combo(gpi4Mode_, s, di::kInput4Mode, 1, {0, 2});
}

void GeneralPage::systemInterlocks(QWidget* changed)
{
    if (changed == rwtMode_) {
        // "Disabled" puts the window back to the whole week.
        if (rwtMode_->currentIndex() == kRwtDisabledItem) {
            SetItem(rwtMinDay_, 0);
            SetItem(rwtMaxDay_, rwtMaxDay_->count() - 1);
            SetValue(rwtMinHour_, 0);
            SetValue(rwtMaxHour_, kRwtLatestHourDefault);
        }
    } else if (changed == rwtMinDay_ || changed == rwtMaxDay_) {
        // The latest day's items start two days later, so equal items keep
        // the latest day two days after the earliest.
        if (rwtMaxDay_->currentIndex() < rwtMinDay_->currentIndex()) {
            if (changed == rwtMinDay_)
                SetItem(rwtMaxDay_, rwtMinDay_->currentIndex());
            else
                SetItem(rwtMinDay_, rwtMaxDay_->currentIndex());
        }
    } else if (changed == rwtMinHour_ || changed == rwtMaxHour_) {
        if (rwtMaxHour_->value() < rwtMinHour_->value() + kRwtMinHourSpan) {
            if (changed == rwtMinHour_)
                SetValue(rwtMaxHour_, std::min(rwtMinHour_->value() + kRwtMinHourSpan, kHourMax));
            else
                SetValue(rwtMinHour_, std::max(rwtMaxHour_->value() - kRwtMinHourSpan, 0));
        }
    } else if (changed == manualMode_) {
        const int mode = manualMode_->currentIndex();
        if (mode == kAlwaysAutomaticItem || mode == kAlwaysManualItem) {
            SetItem(mannedMinDay_, 0);
            SetItem(mannedMaxDay_, 0);
            SetValue(mannedMinHour_, 0);
            SetValue(mannedMaxHour_, 0);
        }
    } else if (changed == mannedMinDay_ || changed == mannedMaxDay_) {
        if (mannedMaxDay_->currentIndex() < mannedMinDay_->currentIndex()) {
            if (changed == mannedMinDay_)
                SetItem(mannedMaxDay_, mannedMinDay_->currentIndex());
            else
                SetItem(mannedMinDay_, mannedMaxDay_->currentIndex());
        }
    } else if (changed == mannedMinHour_ || changed == mannedMaxHour_) {
        if (mannedMaxHour_->value() < mannedMinHour_->value()) {
            if (changed == mannedMinHour_)
                SetValue(mannedMaxHour_, mannedMinHour_->value());
            else
                SetValue(mannedMinHour_, mannedMaxHour_->value());
        }
    }
}

void GeneralPage::updateSystemStates()
{
    const bool rwt = rwtMode_->currentIndex() != kRwtDisabledItem;
    for (QWidget* w : std::array<QWidget*, 4>{rwtMinDay_, rwtMaxDay_, rwtMinHour_, rwtMaxHour_})
        w->setEnabled(rwt);
    const int mode = manualMode_->currentIndex();
    const bool manned = mode != kAlwaysAutomaticItem && mode != kAlwaysManualItem;
    for (QWidget* w : std::array<QWidget*, 4>{mannedMinDay_, mannedMaxDay_, mannedMinHour_, mannedMaxHour_})
        w->setEnabled(manned);
}

}  // namespace tempesta::ui
