/*
 * Shows the overlay settings of one configuration record with the devices stored in it, and writes
 * edits of the settings back. The constructor builds the controls before it binds them, since the
 * rows hold pointers to them. A colour row works out its offset when it runs, from the selector's
 * current item, so four controls serve five sets and a change of selector runs just the show half
 * of those rows again. The device table goes another way: reload turns the blocks in use into rows
 * of text, with the help of the conversions in overlay_view.
 */
#include "ui/pages/ip_devices_page.h"

#include "ui/pages/recipient_editor.h"

#include "app/core/tool.h"
#include "common/bytes.h"
#include "common/text.h"
#include "config/county_config.h"
#include "config/panorific_config.h"
#include "config/sections.h"
#include "config/user_config.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPixmap>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QTableView>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <utility>

namespace tempesta::ui {

namespace overlay = config::overlay;
namespace recipients = config::recipients;
using config::Section;

namespace {

// The display block's place in the record: the binder's rows address the
// whole record.
constexpr size_t kDisplayBase = overlay::kBlocks + overlay::kDisplayBlock * overlay::kBlockBytes;
// A set is three 32-bit words in a row, so colour offsets advance by 4 within a set and by 12 from
// one crawl level to the next.
constexpr size_t kColoursPerSet = 3;
constexpr uint32_t kAlphaBits = 0xFF;

// The block must reach at least to the end of the list, because subspan does not check its bounds.
std::span<const uint8_t> listOf(std::span<const uint8_t> device)
{
    return device.subspan(overlay::kList, recipients::kListBytes);
}

// The stored count goes along with the list bytes, so the result depends on both fields of the
// block. The locations and users cells both start from these numbers.
std::vector<uint32_t> listNumbers(std::span<const uint8_t> device)
{
    return recipients::listNumbers(listOf(device), bytes::le32(device, overlay::kListCount));
}

// The length is passed explicitly, so the text does not end at a zero byte, and Latin-1 gives one
// character for each byte whatever its value.
QString latin1(const std::string& s) { return QString::fromLatin1(s.data(), qsizetype(s.size())); }

}  // namespace

namespace overlay_view {

// Set 0 is the static text and sets 1 to 4 are crawl levels 0 to 3. For set 2 and colour 1 the
// level is 1, which gives kCrawlColours + 4 * (3 * 1 + 1), or 16 bytes into the crawl colours.
size_t colourOffset(int set, int which)
{
    // Out-of-range arguments are clamped to an existing colour, so the offset stays inside the
    // colour tables. A selector without a current item gives set -1, which falls to the static
    // text below.
    const size_t w = size_t(std::clamp(which, 0, int(kColoursPerSet) - 1));
    if (set <= 0)
        return overlay::kStaticColours + 4 * w;
    const size_t level = size_t(std::min(set, kColourSets - 1) - 1);
    return overlay::kCrawlColours + 4 * (kColoursPerSet * level + w);
}

// The order matters: entry i is item i of a colour box, and showColour uses the index just past
// the last entry for a colour without a name. The table is built on the first call and lives until
// the program ends, so the reference stays valid.
const std::vector<NamedColour>& namedColours()
{
    // Levels kept within what video carries: black at 16, white at 235.
    static const std::vector<NamedColour> kColours = {
        {"Black", 0x101010},  {"Dark Grey", 0x404040}, {"Grey", 0x808080},       {"Light Grey", 0xDDDDDD},
        {"White", 0xEBEBEB},  {"Red", 0xD01010},       {"Dark Red", 0x801010},   {"Orange", 0xE08010},
        {"Yellow", 0xE0E010}, {"Green", 0x10C010},     {"Dark Green", 0x106010}, {"Cyan", 0x10D0D0},
        {"Blue", 0x1010D0},   {"Dark Blue", 0x101080}, {"Magenta", 0xD010D0},
    };
    return kColours;
}

// Rounds to the nearest percent, so several alpha bytes share a percentage: 127 and 128 both show
// as 50.
int alphaPercent(uint32_t word) { return int(std::lround((word & kAlphaBits) * 100.0 / 255.0)); }

// The percentage is clamped first, so the result fits a byte. 50 gives 127.5, which rounds up to
// 128; a stored 127 would therefore not survive a trip through the percentage, which is why the
// alpha row compares before it writes.
uint8_t alphaOfPercent(int percent) { return uint8_t(std::lround(std::clamp(percent, 0, 100) * 255.0 / 100.0)); }

// An image is listed when its show flag is not zero, the alert image before the logo. With both
// on, the text reads like "Alert (10, 20), Logo (600, 20)".
QString imagesText(std::span<const uint8_t> d)
{
    QStringList parts;
    auto at = [&d](size_t x, size_t y) {
        return QStringLiteral(" (%1, %2)").arg(bytes::le32(d, x)).arg(bytes::le32(d, y));
    };
    if (bytes::le32(d, overlay::kShowAlertImage))
        parts << QStringLiteral("Alert") + at(overlay::kAlertImageX, overlay::kAlertImageY);
    if (bytes::le32(d, overlay::kShowLogo))
        parts << QStringLiteral("Logo") + at(overlay::kLogoX, overlay::kLogoY);
    return parts.isEmpty() ? QStringLiteral("None") : parts.join(QStringLiteral(", "));
}

// Hands over the whole recipient list, the same numbers that usersText gets; picking out the
// locations is left to locationListText.
QString locationsText(std::span<const uint8_t> d)
{
    const std::vector<uint32_t> numbers = listNumbers(d);
    return latin1(config::county_table::locationListText(numbers));
}

// The account record is needed as well, because the device's list holds numbers and not names.
QString usersText(std::span<const uint8_t> d, std::span<const uint8_t> accounts)
{
    const std::vector<uint32_t> numbers = listNumbers(d);
    return latin1(config::user_accounts::userListText(accounts, numbers));
}

}  // namespace overlay_view

using namespace overlay_view;

// --- OverlayDeviceModel

OverlayDeviceModel::OverlayDeviceModel(QObject* parent)
    : RecipientModel({QString(), QStringLiteral("Friendly Name"), QStringLiteral("IP Address"),
                      QStringLiteral("TCP Port"), QStringLiteral("Resolution"), QStringLiteral("Stream Port"),
                      QStringLiteral("Input Triggers"), QStringLiteral("Images"), QStringLiteral("Locations"),
                      QStringLiteral("User Accounts")},
                     {2, 120, 95, 60, 72, 78, 130, 150, 150, 150}, parent)
{
}

// Rebuilds the whole table. A record shorter than kLength gives an empty table, so no block is
// read past its end and no old rows stay behind.
void OverlayDeviceModel::reload(std::span<const uint8_t> r, std::span<const uint8_t> accounts)
{
    std::vector<Row> rows;
    if (r.size() >= overlay::kLength) {
        for (size_t place = 0; place < overlay::kDeviceBlocks; ++place) {
            const auto d = overlay::block(r, place);
            if (!overlay::inUse(d))
                continue;
            // The key is the block's place and not the row number: with blocks 0 and 3 in use,
            // rows 0 and 1 carry the keys 0 and 3. The nine texts must keep the order of the
            // columns after Key.
            rows.push_back(
                {(long long)place,
                 {latin1(overlay::name(d)), QString::fromStdString(text::ipv4ToText(bytes::le32(d, overlay::kAddress))),
                  QString::number(bytes::le32(d, overlay::kPort)), latin1(overlay::resolutionText(d)),
                  QString::number(bytes::le32(d, overlay::kStreamPort)), latin1(overlay::inputTriggersText(d)),
                  imagesText(d), locationsText(d), usersText(d, accounts)}});
        }
    }
    setRows(std::move(rows));
}

// --- IpDevicesPage

namespace {

QSpinBox* makeSpin(const char* name, int lo, int hi, QWidget* parent)
{
    auto* b = new QSpinBox(parent);
    b->setObjectName(QString::fromLatin1(name));
    // A spin box starts with the range 0 to 99 and clamps what it is given, so the limits must be
    // in place before a value such as 300 is shown.
    b->setRange(lo, hi);
    return b;
}

QCheckBox* makeCheck(const char* name, const char* text, QWidget* parent)
{
    auto* b = new QCheckBox(QString::fromLatin1(text), parent);
    b->setObjectName(QString::fromLatin1(name));
    return b;
}

QComboBox* makeCombo(const char* name, const QStringList& items, QWidget* parent)
{
    auto* c = new QComboBox(parent);
    c->setObjectName(QString::fromLatin1(name));
    c->addItems(items);
    return c;
}

// QColor ignores the top byte of the number and makes the colour opaque, so a plain 0xRRGGBB value
// can be passed.
QIcon swatch(uint32_t rgb)
{
    QPixmap p(12, 12);
    p.fill(QColor(QRgb(rgb)));
    return QIcon(p);
}

// The colour travels as the item's data, which showColour compares with the stored colour and the
// colour rows read back when they apply.
QComboBox* makeColourCombo(const char* name, QWidget* parent)
{
    auto* c = new QComboBox(parent);
    c->setObjectName(QString::fromLatin1(name));
    for (const NamedColour& n : namedColours())
        c->addItem(swatch(n.rgb), QString::fromLatin1(n.name), QVariant::fromValue(n.rgb));
    return c;
}

// Shows `rgb` in a colour box: its named item, else one extra item that
// holds the stored colour, so that a colour set elsewhere is kept.
void showColour(QComboBox* box, uint32_t rgb)
{
    // Items below this index are the named colours; the item at this index, if present, is the
    // extra one. A box thus never holds more than one extra item.
    const int named = int(namedColours().size());
    int item = -1;
    for (int i = 0; i < named; ++i)
        if (box->itemData(i).toUInt() == rgb)
            item = i;
    // The extra item is added once and then reused for later unnamed colours. Its label is padded
    // to six digits: 0x0A0B0C gives "a0b0c" and then "Other (#0A0B0C)".
    if (item < 0) {
        if (box->count() == named)
            box->addItem(QString());
        item = named;
        box->setItemText(item,
                         QStringLiteral("Other (#%1)").arg(QString::number(rgb, 16).rightJustified(6, '0').toUpper()));
        box->setItemData(item, QVariant::fromValue(rgb));
        box->setItemIcon(item, swatch(rgb));
    } else if (box->count() > named) {
        // A named colour needs no extra item, so one left from an earlier colour goes away before
        // the index is set.
        box->removeItem(named);
    }
    box->setCurrentIndex(item);
}

QGroupBox* makeGroup(const char* name, const char* title, QWidget* parent)
{
    auto* g = new QGroupBox(QString::fromLatin1(title), parent);
    g->setObjectName(QString::fromLatin1(name));
    return g;
}

}  // namespace

IpDevicesPage::IpDevicesPage(ConfigPageContext context, QWidget* parent)
    : RecipientListPage(context, OverlayDeviceList(), parent)
{
    setObjectName("tab_panorific");
    auto* grid = new QGridLayout(this);
    grid->setContentsMargins(4, 4, 4, 4);
    grid->setHorizontalSpacing(4);
    grid->setVerticalSpacing(4);
    grid->addWidget(buildDisplay(), 0, 0);
    grid->addWidget(buildColours(), 0, 1);
    grid->addWidget(buildDevices(), 1, 0, 1, 2);
    // The device list in the lower row takes the spare height; the settings above keep their own.
    grid->setRowStretch(1, 1);
    grid->setColumnStretch(0, 3);
    grid->setColumnStretch(1, 2);

    bindDisplay();
    bindColours();
}

QWidget* IpDevicesPage::buildDisplay()
{
    auto* g = makeGroup("grp_panorific_display", "Overlay Display", this);
    auto* grid = new QGridLayout(g);
    grid->setContentsMargins(4, 4, 4, 4);
    grid->setHorizontalSpacing(6);
    grid->setVerticalSpacing(3);
    // The order must match the codes 1, 2 and 3 that bindDisplay passes for the two font boxes.
    const QStringList fonts = {"EAS Font 1", "EAS Font 2", "EAS Font 3"};
    showText_ = makeCheck("cbShowEventText", "Show Event Text", g);
    staticPosition_ = makeSpin("spinStaticTextPosition", 1, 479, g);
    staticSize_ = makeSpin("spinStaticTextSize", 8, 40, g);
    staticFont_ = makeCombo("cboStaticTextFont", fonts, g);
    crawlPosition_ = makeSpin("spinCrawlPosition", 1, 479, g);
    crawlSize_ = makeSpin("spinCrawlSize", 8, 80, g);
    crawlFont_ = makeCombo("cboCrawlFont", fonts, g);
    crawlRepeat_ = makeSpin("spinCrawlRepeat", 1, 99, g);
    crawlSpeed_ = makeSpin("spinCrawlSpeed", 1, 10, g);
    bold_ = makeCheck("cbBoldText", "Bold Text", g);
    fade_ = makeCheck("cbFadeVideo", "Fade Video", g);
    imagesOnTop_ = makeCheck("cbImageOnTop", "Images on Top", g);

    auto label = [g](const char* t) { return new QLabel(QString::fromLatin1(t), g); };
    grid->addWidget(showText_, 0, 0, 1, 2);
    grid->addWidget(label("Text Position"), 1, 0);
    grid->addWidget(staticPosition_, 1, 1);
    grid->addWidget(label("Text Size"), 2, 0);
    grid->addWidget(staticSize_, 2, 1);
    grid->addWidget(label("Text Font"), 3, 0);
    grid->addWidget(staticFont_, 3, 1);
    grid->addWidget(bold_, 4, 0, 1, 2);
    grid->addWidget(fade_, 5, 0, 1, 2);
    grid->addWidget(label("Crawl Position"), 0, 2);
    grid->addWidget(crawlPosition_, 0, 3);
    grid->addWidget(label("Crawl Size"), 1, 2);
    grid->addWidget(crawlSize_, 1, 3);
    grid->addWidget(label("Crawl Font"), 2, 2);
    grid->addWidget(crawlFont_, 2, 3);
    grid->addWidget(label("Crawl Repeat"), 3, 2);
    grid->addWidget(crawlRepeat_, 3, 3);
    grid->addWidget(label("Crawl Speed"), 4, 2);
    grid->addWidget(crawlSpeed_, 4, 3);
    grid->addWidget(imagesOnTop_, 5, 2, 1, 2);
    grid->setColumnStretch(1, 1);
    grid->setColumnStretch(3, 1);
    return g;
}

QWidget* IpDevicesPage::buildColours()
{
    auto* g = makeGroup("grp_panorific_colors", "Overlay Colours", this);
    auto* f = new QFormLayout(g);
    f->setContentsMargins(4, 4, 4, 4);
    f->setHorizontalSpacing(6);
    f->setVerticalSpacing(3);
    f->setFieldGrowthPolicy(QFormLayout::AllNonFixedFieldsGrow);
    // The item index is the set number that colourOffset expects, so the order here is part of the
    // record's layout: the static text first, then the four crawl levels.
    colourSet_ =
        makeCombo("cboPanorificColorType",
                  {"Static Text", "Crawl, Watches", "Crawl, Warnings", "Crawl, Tests", "Crawl, Emergencies"}, g);
    textColour_ = makeColourCombo("cboTextColor", g);
    edgeColour_ = makeColourCombo("cboEdgeColor", g);
    backgroundColour_ = makeColourCombo("cboBgColor", g);
    backgroundAlpha_ = makeSpin("spinBgAlpha", 0, 100, g);
    backgroundAlpha_->setSuffix(QStringLiteral(" %"));
    f->addRow(QStringLiteral("Colours of"), colourSet_);
    f->addRow(QStringLiteral("Text"), textColour_);
    f->addRow(QStringLiteral("Edge"), edgeColour_);
    f->addRow(QStringLiteral("Background"), backgroundColour_);
    f->addRow(QStringLiteral("Background Alpha"), backgroundAlpha_);
    // Connected after the items are in, so filling the selector does not call showColourSet.
    connect(colourSet_, &QComboBox::currentIndexChanged, this, &IpDevicesPage::showColourSet);
    return g;
}

QWidget* IpDevicesPage::buildDevices()
{
    // The model has to exist before buildList, which takes it as an argument.
    model_ = new OverlayDeviceModel(this);
    QGroupBox* g =
        buildList({"grp_panorific_devices", "Overlay Devices", "list_panorific_devices", "click_add_panorific",
                   "click_edit_panorific", "click_delete_panorific", "click_test_panorific"},
                  model_);
    placeButtons({addButton(), editButton(), deleteButton(), testButton()});
    return g;
}

// Ties the shared display settings to their 4-byte fields. The offsets in overlay are relative to
// the display block, so kDisplayBase is added to each of them.
void IpDevicesPage::bindDisplay()
{
    ViewBinder& b = c_.binder;
    constexpr Section s = Section::OverlayConfig;
    const std::vector<uint32_t> fonts = {1, 2, 3};
    b.check(showText_, s, kDisplayBase + overlay::kShowStaticText, 4, 1);
    b.spin(staticPosition_, s, kDisplayBase + overlay::kStaticTextY, 4);
    b.spin(staticSize_, s, kDisplayBase + overlay::kStaticSize, 4);
    b.combo(staticFont_, s, kDisplayBase + overlay::kStaticFont, 4, fonts);
    b.spin(crawlPosition_, s, kDisplayBase + overlay::kCrawlY, 4);
    b.spin(crawlSize_, s, kDisplayBase + overlay::kCrawlSize, 4);
    b.combo(crawlFont_, s, kDisplayBase + overlay::kCrawlFont, 4, fonts);
    b.spin(crawlRepeat_, s, kDisplayBase + overlay::kCrawlRepeat, 4);
    b.spin(crawlSpeed_, s, kDisplayBase + overlay::kCrawlSpeed, 4);
    // These three boxes share one options word and differ in the mask they pass, so a new option
    // needs a bit of its own.
    b.check(bold_, s, kDisplayBase + overlay::kDisplayOptions, 4, overlay::kBoldText);
    b.check(fade_, s, kDisplayBase + overlay::kDisplayOptions, 4, overlay::kFadeVideo);
    b.check(imagesOnTop_, s, kDisplayBase + overlay::kDisplayOptions, 4, overlay::kImagesOnTop);
}

void IpDevicesPage::bindColours()
{
    constexpr Section s = Section::OverlayConfig;
    // Each row reads the set the selector names when it runs. A control
    // writes only when it no longer shows what the record holds, so the
    // alpha bytes of the text and edge colours, and a background alpha the
    // percentage cannot give back exactly, stay as they are.
    auto wordAt = [this](std::span<const uint8_t> r, int which) {
        return bytes::le32(r, kDisplayBase + colourOffset(colourSet_->currentIndex(), which));
    };
    // Builds the row for one colour box. The inner lambdas copy box, which and wordAt, because
    // they run long after this function has returned.
    auto colourRow = [&](QComboBox* box, int which) {
        return Binding{box, s, [=](std::span<const uint8_t> r, QWidget*) { showColour(box, rgbOf(wordAt(r, which))); },
                       [=, this](QWidget*, std::span<uint8_t> r) {
                           const uint32_t word = wordAt(r, which);
                           const uint32_t rgb = box->currentData().toUInt() & 0xFFFFFF;
                           // A box without a current item yields the colour 0, which must not be
                           // taken for a choice of black.
                           if (box->currentIndex() < 0 || rgb == rgbOf(word))
                               return;
                           // The new colour goes into the upper 24 bits and the old alpha byte
                           // stays. Red, 0xD01010, over the word 0x10101080 gives 0xD0101080.
                           bytes::setLe32(r, kDisplayBase + colourOffset(colourSet_->currentIndex(), which),
                                          rgb << 8 | (word & kAlphaBits));
                       }};
    };
    colourRows_.push_back(colourRow(textColour_, 0));
    colourRows_.push_back(colourRow(edgeColour_, 1));
    colourRows_.push_back(colourRow(backgroundColour_, 2));
    // This row and the background colour row share one word. Each reads it afresh and replaces its
    // own part, so one does not undo the other, whichever runs first.
    colourRows_.push_back(Binding{
        backgroundAlpha_, s,
        [=, this](std::span<const uint8_t> r, QWidget*) { backgroundAlpha_->setValue(alphaPercent(wordAt(r, 2))); },
        [=, this](QWidget*, std::span<uint8_t> r) {
            const uint32_t word = wordAt(r, 2);
            if (backgroundAlpha_->value() == alphaPercent(word))
                return;
            // Keeps the colour and replaces the alpha: 40 % is 102, or 0x66, so 0x101010FF becomes
            // 0x10101066.
            bytes::setLe32(r, kDisplayBase + colourOffset(colourSet_->currentIndex(), 2),
                           (word & ~kAlphaBits) | alphaOfPercent(backgroundAlpha_->value()));
        }});
    // The rows are kept in colourRows_ too, so that showColourSet can run their show functions by
    // itself.
    for (const Binding& row : colourRows_)
        c_.binder.add(row);
}

// Fills the four colour controls from the record for the set just chosen. What they held before is
// replaced, so an edit must have reached the record by then.
void IpDevicesPage::showColourSet()
{
    const std::span<const uint8_t> r = std::as_const(c_.tool.image()).record(Section::OverlayConfig);
    for (const Binding& row : colourRows_) {
        // Blocks the control's signals while its row is shown, so that the switch to another set
        // does not look like an edit by the operator.
        const QSignalBlocker block(row.control);
        row.show(r, row.control);
    }
}

}  // namespace tempesta::ui
