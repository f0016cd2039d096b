/*
 * Runs the window in which an operator edits one network device entry at a time, with one stacked
 * editor panel for each kind of device. A Show call loads a stored entry into its panel, clears
 * the previous answer and brings the window up; waitForAccept then reports how the operator
 * answered. Validate checks the boxes against the whole record, and Read turns them back into an
 * entry. Panels that edit raw bytes keep a copy of what was shown and write over it, so fields
 * without a box survive an edit. Three of the editors share a single locations panel, so a Read
 * belongs to the latest Show of the same kind.
 */
#include "ui/ipdev_cfg_dialog.h"

#include "ui/pages/ip_devices_page.h"
#include "ui/recipient_selection_panel.h"
#include "ui/scte18_recipient_panel.h"

#include "common/bytes.h"
#include "common/text.h"
#include "common/wait.h"
#include "config/dvs168_config.h"
#include "config/panorific_config.h"
#include "config/record_fields.h"
#include "config/scte18_config.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QStackedWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <array>

namespace tempesta::ui {

namespace rl = config::recipients;
namespace dvs = config::dvs168;
namespace ov = config::overlay;
namespace sc = config::scte18;
namespace snmp = config::snmp;
namespace ips = config::ip_switch;
using config::record_fields::recordCopy;
using config::record_fields::setShortString;
using config::record_fields::shortString;

namespace {

constexpr int kAddressChars = 16;
constexpr int kNameChars = 31;
constexpr int kUserNameChars = 64;
constexpr int kMaxPort = 65535;

QPushButton* makeButton(const char* objectName, const char* caption, QWidget* parent)
{
    auto* b = new QPushButton(QString::fromLatin1(caption), parent);
    b->setObjectName(QString::fromLatin1(objectName));
    b->setMinimumWidth(90);
    return b;
}

QLabel* makeTitle(const char* objectName, const QString& text, QWidget* parent)
{
    auto* l = new QLabel(text, parent);
    l->setObjectName(QString::fromLatin1(objectName));
    QFont bold = l->font();
    bold.setBold(true);
    l->setFont(bold);
    return l;
}

QLineEdit* makeEdit(const char* objectName, int maxLength, QWidget* parent)
{
    auto* e = new QLineEdit(parent);
    e->setObjectName(QString::fromLatin1(objectName));
    e->setMaxLength(maxLength);
    return e;
}

QSpinBox* makeSpin(const char* objectName, int lo, int hi, QWidget* parent)
{
    auto* s = new QSpinBox(parent);
    s->setObjectName(QString::fromLatin1(objectName));
    s->setRange(lo, hi);
    return s;
}

QCheckBox* makeCheck(const char* objectName, const char* caption, QWidget* parent)
{
    auto* c = new QCheckBox(QString::fromLatin1(caption), parent);
    c->setObjectName(QString::fromLatin1(objectName));
    return c;
}

// The stretch comes first, so both buttons sit at the right edge of the row.
QHBoxLayout* buttonRow(QPushButton* accept, QPushButton* cancel)
{
    auto* row = new QHBoxLayout;
    row->addStretch(1);
    accept->setDefault(true);
    row->addWidget(accept);
    row->addWidget(cancel);
    return row;
}

// A short title is taken for "keep the panel's own".
void takeTitle(QLabel* label, const QString& title)
{
    if (title.size() > 2)
        label->setText(title);
}

// Record text is kept as one byte per character, so characters that Latin-1 lacks do not survive
// the trip from a box to a record.
std::string latin1(const QString& s)
{
    return s.toLatin1().toStdString();
}

// The length is passed explicitly, so a zero byte inside the string does not cut the text short.
QString fromLatin1(const std::string& s)
{
    return QString::fromLatin1(s.data(), qsizetype(s.size()));
}

// Gives a spin box a usable start value: a stored port that fails validPort is replaced by the
// caller's default, and accepting the editor then stores that default.
uint32_t portOr(uint32_t stored, uint32_t fallback)
{
    return rl::validPort(stored) ? stored : fallback;
}

}  // namespace

// Blanks around the address are dropped before parsing. The result is not checked here: each
// validate tests it with validAddress, while the read methods store it as it comes, so validate
// has to pass first.
uint32_t DialogAddress(const QLineEdit* box)
{
    return text::ipv4FromText(latin1(box->text().trimmed()));
}

// Counterpart of DialogAddress for filling a box. An address that fails validAddress gives an
// empty box instead of a dotted number the operator might take for a real setting.
QString AddressBoxText(uint32_t address)
{
    return rl::validAddress(address) ? fromLatin1(text::ipv4ToText(address)) : QString();
}

// --- EacServerPanel

namespace {

// What each "Protocol Type" item offers, in item order.
struct ProtocolRule {
    const char* item;
    const char* userLabel;
    const char* passwordLabel;
    bool credentials;      // user name and password editable; else emptied
    bool eomAbort;         // "Disable EOM Abort messages" offered; else unchecked
    bool easDuration;      // "Use the EAS Duration" offered; else unchecked
    uint32_t port;         // proposed on every change
    // When false, the box is locked on the port that was proposed or loaded; read still stores its
    // value.
    bool portEditable;
    int eanText;           // -1 offered, else forced to 0/1
    // Whether the token box is open for input. Rows without it store the device address in the
    // token field instead, see read.
    bool token;
};
// The row number is at once the combo box index and the value protocolOfKind returns, so the rows
// must stay in the order of the panel's protocol constants. Moving a row without them would show
// one protocol and store another.
constexpr std::array<ProtocolRule, 4> kProtocolRules = {{
    {"Evertz / EAC", "FTP Username", "FTP Password", true, true, true, dvs::kEacEvertzPort, true, -1, false},
    {"DCM Splicer", "Username", "Password", true, false, true, dvs::kDcmSplicerPort, true, 0, false},
    {"FTP Alert Audio & Text", "FTP Username", "FTP Password", true, false, false, dvs::kFtpAlertFilesPort, false,
     1, false},
    {"EAS Text Protocol", "FTP Username", "FTP Password", false, false, false, dvs::kTextProtocolPort, true, 0,
     true},
}};

// The kind bits that this editor decides by itself. read clears all of them from the stored kind
// and sets them again from the boxes; a bit outside this mask passes through unchanged. A new
// option with a box of its own has to be added here, or unchecking it would leave the old bit set.
constexpr uint32_t kEditorKindBits = dvs::kUseEasDuration | dvs::kFtpAlertFiles | dvs::kIncludeEanText |
                                     dvs::kDisableEomAbort | dvs::kDcmSplicer | dvs::kTextProtocol;

// Turns the kind bits into one combo box item by testing them in order of rank. A kind with both
// kDcmSplicer and kFtpAlertFiles set gives FtpAlertFiles, and a kind with none of the three
// protocol bits gives EvertzEac. After an accepted edit only the bit of the chosen item is left,
// since read clears the others.
int protocolOfKind(uint32_t kind)
{
    // The FTP variant wins over the kind bits: it is how the server is
    // shown and how the list names it.
    if (kind & dvs::kFtpAlertFiles)
        return EacServerPanel::FtpAlertFiles;
    if (kind & dvs::kTextProtocol)
        return EacServerPanel::TextProtocol;
    if (kind & dvs::kDcmSplicer)
        return EacServerPanel::DcmSplicer;
    return EacServerPanel::EvertzEac;
}

}  // namespace

// Builds the form and leaves it in the state of the first protocol. All boxes exist before the
// protocol rules are applied, because the rules touch most of them.
EacServerPanel::EacServerPanel(QWidget* parent) : QWidget(parent)
{
    setObjectName("panel_sa_config");
    auto* layout = new QVBoxLayout(this);
    title_ = makeTitle("lbl_sa_title", QString::fromLatin1(kTitle), this);
    layout->addWidget(title_);

    auto* form = new QFormLayout;
    editAddress_ = makeEdit("edit_sa_ip", kAddressChars, this);
    form->addRow("IP Address", editAddress_);
    // The range starts at 1, so a port of 0 can be neither typed nor read back.
    spinPort_ = makeSpin("spin_sa_port", 1, kMaxPort, this);
    form->addRow("TCP Port", spinPort_);
    editName_ = makeEdit("edit_sa_name", kNameChars, this);
    form->addRow("Name", editName_);
    comboProtocol_ = new QComboBox(this);
    comboProtocol_->setObjectName("combo_protocol_type");
    form->addRow("Protocol Type", comboProtocol_);
    spinToken_ = makeSpin("spin_sa_token", int(dvs::kTokenMin), int(dvs::kTokenMax), this);
    form->addRow("Token", spinToken_);
    lblUserName_ = new QLabel(QStringLiteral("FTP Username"), this);
    editUserName_ = makeEdit("edit_sa_username", kUserNameChars, this);
    form->addRow(lblUserName_, editUserName_);
    lblPassword_ = new QLabel(QStringLiteral("FTP Password"), this);
    editPassword_ = makeEdit("edit_sa_password", int(dvs::kPasswordMax), this);
    editPassword_->setEchoMode(QLineEdit::Password);
    form->addRow(lblPassword_, editPassword_);
    layout->addLayout(form);

    cbDuration_ = makeCheck("cb_sa_eas_duration", "Use the EAS Duration", this);
    cbEanText_ = makeCheck("cb_sa_ean_text", "Include text file with an EAN", this);
    cbDisableEom_ = makeCheck("cb_sa_disable_eom", "Disable EOM Abort messages", this);
    layout->addWidget(cbDuration_);
    layout->addWidget(cbEanText_);
    layout->addWidget(cbDisableEom_);

    btnLocations_ = makeButton("btn_sa_locations", "Locations", this);
    auto* locations = new QHBoxLayout;
    locations->addWidget(btnLocations_);
    locations->addStretch(1);
    layout->addLayout(locations);
    layout->addStretch(1);

    btnAccept_ = makeButton("btn_sa_accept", "ACCEPT", this);
    btnCancel_ = makeButton("btn_sa_cancel", "CANCEL", this);
    layout->addLayout(buttonRow(btnAccept_, btnCancel_));

    // The items go in before the signal is connected. Adding the first item moves the index from
    // -1 to 0 and would otherwise run the handler; the direct call below applies the first rule
    // exactly once.
    for (const ProtocolRule& r : kProtocolRules)
        comboProtocol_->addItem(QString::fromLatin1(r.item));
    connect(comboProtocol_, &QComboBox::currentIndexChanged, this, &EacServerPanel::change_eac_protocol_type);
    change_eac_protocol_type(EvertzEac);
}

// Applies one table row to the form: labels, which boxes are open, and the values the protocol
// forces. It runs when the operator picks another item and is also called by show, which
// afterwards puts the stored values over the ones proposed here.
void EacServerPanel::change_eac_protocol_type(int item)
{
    // An emptied combo box reports index -1, which has no row in the table.
    if (item < 0 || item >= int(kProtocolRules.size()))
        return;
    const ProtocolRule& r = kProtocolRules[size_t(item)];
    lblUserName_->setText(QString::fromLatin1(r.userLabel));
    lblPassword_->setText(QString::fromLatin1(r.passwordLabel));
    // The account is emptied and not just locked, so switching to the text protocol and back
    // leaves both boxes blank.
    if (!r.credentials) {
        editUserName_->clear();
        editPassword_->clear();
    }
    editUserName_->setEnabled(r.credentials);
    editPassword_->setEnabled(r.credentials);
    // An option the protocol does not offer is unchecked before it is locked, because read looks
    // at the check mark and not at whether the box is enabled.
    if (!r.eomAbort)
        cbDisableEom_->setChecked(false);
    cbDisableEom_->setEnabled(r.eomAbort);
    if (!r.easDuration)
        cbDuration_->setChecked(false);
    cbDuration_->setEnabled(r.easDuration);
    // Any port typed before is overwritten by the protocol's own on each change. The operator
    // therefore has to pick the protocol first and adjust the port after it.
    spinPort_->setValue(int(r.port));
    spinPort_->setEnabled(r.portEditable);
    // With -1 the check mark stays as the operator left it and the box is open; 0 or 1 sets the
    // mark and locks the box.
    if (r.eanText >= 0)
        cbEanText_->setChecked(r.eanText == 1);
    cbEanText_->setEnabled(r.eanText < 0);
    spinToken_->setEnabled(r.token);
}

// Loads an entry in two passes: first the protocol rule, which resets labels, locks and proposed
// values, then the stored values over it. In the other order the rule would replace the stored
// port with the default and drop stored check marks.
void EacServerPanel::show(std::span<const uint8_t> entry)
{
    // The copy is the base for read, which writes the edited fields over it. Bytes the form does
    // not display thus come back as they were stored.
    shown_ = recordCopy(entry, dvs::kEntryBytes);
    const std::span<const uint8_t> e(shown_);
    title_->setText(QString::fromLatin1(kTitle));
    editName_->setText(fromLatin1(dvs::deviceName(e)));

    const uint32_t kind = bytes::le32(e, dvs::kKind);
    const int item = protocolOfKind(kind);
    {
        // Clearing and refilling the list would send index changes and run the rules for items
        // that are only passing through. The blocker ends with this block, so later choices by the
        // operator are signalled again.
        const QSignalBlocker quiet(comboProtocol_);
        comboProtocol_->clear();
        for (const ProtocolRule& r : kProtocolRules)
            comboProtocol_->addItem(QString::fromLatin1(r.item));
        comboProtocol_->setCurrentIndex(item);
    }
    // Called directly because the signal was blocked. It is also needed when the entry has the
    // same protocol as the one shown before, as the texts and locks must be reset either way.
    change_eac_protocol_type(item);

    editAddress_->setText(AddressBoxText(bytes::le32(e, dvs::kAddress)));
    // A stored port that is not valid falls back to the default of the protocol just selected, not
    // to one default for all.
    spinPort_->setValue(int(portOr(bytes::le32(e, dvs::kPort), kProtocolRules[size_t(item)].port)));
    editUserName_->clear();
    editPassword_->clear();
    keepLongUserName_ = false;
    // The account is left out for the text protocol, whose boxes are locked, so they stay empty
    // whatever the record holds.
    if (item != TextProtocol) {
        const std::string user = dvs::userName(e);
        const std::string password = dvs::password(e);
        if (!user.empty())
            editUserName_->setText(fromLatin1(user));
        // Measured on the stored name, not on the box, because the box has already cut the text to
        // kUserNameChars. A stored name of 70 characters shows its first 64 and sets this flag;
        // one of exactly 64 does not.
        keepLongUserName_ = user.size() > size_t(kUserNameChars);
        if (!password.empty())
            editPassword_->setText(fromLatin1(password));
    }
    // Taken back from the box after any cutting, so that read can compare like with like and tell
    // whether the operator changed the name.
    shownUserName_ = editUserName_->text();
    const uint32_t token = bytes::le32(e, dvs::kToken);
    // The field is a token only under the text protocol; read stores the address there for the
    // other kinds. A token out of range, or a different protocol, starts the box at the lowest
    // token.
    spinToken_->setValue(item == TextProtocol && token >= dvs::kTokenMin && token <= dvs::kTokenMax ? int(token)
                                                                                                 : int(dvs::kTokenMin));
    cbDuration_->setChecked((kind & dvs::kUseEasDuration) != 0);
    cbEanText_->setChecked((kind & dvs::kIncludeEanText) != 0);
    cbDisableEom_->setChecked((kind & dvs::kDisableEomAbort) != 0);
}

// Accepts the entry when its address is valid and no other entry has the same address and port.
// position names the entry being edited, which must not count as a duplicate of itself. A record
// shorter than kLength is refused.
bool EacServerPanel::validate(std::span<const uint8_t> record, int position) const
{
    if (record.size() < dvs::kLength)
        return false;
    const uint32_t address = DialogAddress(editAddress_);
    if (!rl::validAddress(address))
        return false;
    return dvs::findDuplicate(record, address, uint32_t(spinPort_->value()), position) < 0;
}

// Writes the form into e: the shown entry first, then each edited field over it. The recipient
// list is not touched beyond that copy; ReadEacServer adds it afterwards. An entry that is too
// short is left unchanged.
void EacServerPanel::read(std::span<uint8_t> e) const
{
    if (e.size() < dvs::kEntryBytes)
        return;
    std::copy(shown_.begin(), shown_.end(), e.begin());
    const std::span<const uint8_t> shown(shown_);

    // Starts from the stored kind with the editor's own bits removed. Otherwise an entry changed
    // from DCM Splicer to EAS Text Protocol would keep both protocol bits.
    uint32_t kind = bytes::le32(shown, dvs::kKind) & ~kEditorKindBits;
    setShortString(e, dvs::kDeviceName, dvs::kDeviceNameMax, latin1(editName_->text()));
    const uint32_t address = DialogAddress(editAddress_);
    bytes::setLe32(e, dvs::kAddress, address);
    bytes::setLe32(e, dvs::kPort, uint32_t(spinPort_->value()));

    const int item = comboProtocol_->currentIndex();
    if (item == TextProtocol) {
        // The text protocol carries no account: nothing stays behind that
        // the list could not show and the server would never use.
        bytes::setLe32(e, dvs::kToken, uint32_t(spinToken_->value()));
        kind |= dvs::kTextProtocol;
        setShortString(e, dvs::kUserName, dvs::kUserNameMax, {});
        setShortString(e, dvs::kPassword, dvs::kPasswordMax, {});
    } else {
        // Outside the text protocol this field holds the address, so it has to follow when the
        // address is edited.
        bytes::setLe32(e, dvs::kToken, address);
        // The box takes fewer characters than the record keeps: a longer
        // stored name the operator left alone is kept whole.
        const QString user = editUserName_->text();
        // Skipping the write leaves the full name that came in with the copy above. For a stored
        // name of 70 characters, writing the box text would cut it to 64 even though the operator
        // only changed, say, the port.
        if (!(keepLongUserName_ && user == shownUserName_))
            setShortString(e, dvs::kUserName, dvs::kUserNameMax, latin1(user));
        setShortString(e, dvs::kPassword, dvs::kPasswordMax, latin1(editPassword_->text()));
        // EvertzEac has no bit of its own: it is stored as the absence of the other protocols.
        // FtpAlertFiles sets the text file bit as well, so it does not depend on the locked check
        // box, which show may have loaded as unchecked.
        if (item == DcmSplicer)
            kind |= dvs::kDcmSplicer;
        else if (item == FtpAlertFiles)
            kind |= dvs::kFtpAlertFiles | dvs::kIncludeEanText;
    }
    if (cbDuration_->isChecked())
        kind |= dvs::kUseEasDuration;
    if (cbEanText_->isChecked())
        kind |= dvs::kIncludeEanText;
    if (cbDisableEom_->isChecked())
        kind |= dvs::kDisableEomAbort;
    bytes::setLe32(e, dvs::kKind, kind);
}

// --- OverlayDevicePanel

OverlayDevicePanel::OverlayDevicePanel(QWidget* parent) : QWidget(parent)
{
    setObjectName("panel_panorific_device");
    auto* layout = new QVBoxLayout(this);
    title_ = makeTitle("lbl_panorific_title", QString(), this);
    layout->addWidget(title_);

    auto* form = new QFormLayout;
    editAddress_ = makeEdit("edit_panorific_ip", kAddressChars, this);
    form->addRow("IP Address", editAddress_);
    spinPort_ = makeSpin("spin_panorific_port", 1, kMaxPort, this);
    form->addRow("TCP Port", spinPort_);
    spinStreamPort_ = makeSpin("spin_panorific_stream_port", 1, kMaxPort, this);
    form->addRow("Streaming Port", spinStreamPort_);
    editName_ = makeEdit("edit_panorific_name", kNameChars, this);
    form->addRow("Name", editName_);
    comboResolution_ = new QComboBox(this);
    comboResolution_->setObjectName("combo_panorific_resolution");
    comboResolution_->addItems({"525", "720", "1080"});
    form->addRow("Resolution", comboResolution_);
    layout->addLayout(form);

    cbGpi2_ = makeCheck("cb_panorific_gpi2", "Use Input Trigger (GPI-2)", this);
    cbGpi4_ = makeCheck("cb_panorific_gpi4", "Use Hold-off Input (GPI-4)", this);
    cbStreamingAudio_ = makeCheck("cb_panorific_streaming_audio", "Use streaming audio for open ended audio", this);
    layout->addWidget(cbGpi2_);
    layout->addWidget(cbGpi4_);
    layout->addWidget(cbStreamingAudio_);

    auto* images = new QGridLayout;
    cbAlertImage_ = makeCheck("cb_panorific_alert_image", "Show EAS Alert Image", this);
    spinImageX_ = makeSpin("spin_panorific_image_x", 1, kMaxX, this);
    spinImageY_ = makeSpin("spin_panorific_image_y", 1, kMaxY, this);
    cbLogo_ = makeCheck("cb_panorific_logo", "Show Station ID Logo", this);
    spinLogoX_ = makeSpin("spin_panorific_logo_x", 1, kMaxX, this);
    spinLogoY_ = makeSpin("spin_panorific_logo_y", 1, kMaxY, this);
    images->addWidget(cbAlertImage_, 0, 0);
    images->addWidget(new QLabel("X Position", this), 0, 1);
    images->addWidget(spinImageX_, 0, 2);
    images->addWidget(new QLabel("Y Position", this), 0, 3);
    images->addWidget(spinImageY_, 0, 4);
    images->addWidget(cbLogo_, 1, 0);
    images->addWidget(new QLabel("X Position", this), 1, 1);
    images->addWidget(spinLogoX_, 1, 2);
    images->addWidget(new QLabel("Y Position", this), 1, 3);
    images->addWidget(spinLogoY_, 1, 4);
    layout->addLayout(images);

    cbFullScreen_ = makeCheck("cb_panorific_full_screen", "Full screen replacement", this);
    layout->addWidget(cbFullScreen_);
    auto* colour = new QFormLayout;
    comboBackground_ = new QComboBox(this);
    comboBackground_->setObjectName("combo_panorific_background");
    // Each item carries its colour as data. showBackground searches by that data and read takes
    // the chosen colour from it, so the caption plays no part in what is stored.
    for (const overlay_view::NamedColour& n : overlay_view::namedColours())
        comboBackground_->addItem(QString::fromLatin1(n.name), QVariant::fromValue(n.rgb));
    colour->addRow("Screen Background Color", comboBackground_);
    layout->addLayout(colour);

    btnLocations_ = makeButton("btn_panorific_locations", "Locations", this);
    auto* locations = new QHBoxLayout;
    locations->addWidget(btnLocations_);
    locations->addStretch(1);
    layout->addLayout(locations);
    layout->addStretch(1);

    btnAccept_ = makeButton("btn_panorific_accept", "ACCEPT", this);
    btnCancel_ = makeButton("btn_panorific_cancel", "CANCEL", this);
    layout->addLayout(buttonRow(btnAccept_, btnCancel_));
}

// Selects the item for a colour, adding one when no named colour matches. For rgb 0x00FF80 the hex
// text "ff80" is padded to six digits and the item reads "Other (#00FF80)".
void OverlayDevicePanel::showBackground(uint32_t rgb)
{
    // A colour that is none of the named ones gets an item of its own, so
    // accepting the editor keeps it.
    const int named = int(overlay_view::namedColours().size());
    // Removes the extra item left by a device shown earlier. Without this the list would grow, and
    // the index set at the end would point to the old extra colour instead of the new one.
    while (comboBackground_->count() > named)
        comboBackground_->removeItem(named);
    for (int i = 0; i < named; ++i) {
        if (comboBackground_->itemData(i).toUInt() == rgb) {
            comboBackground_->setCurrentIndex(i);
            return;
        }
    }
    comboBackground_->addItem(
        QStringLiteral("Other (#%1)").arg(QString::number(rgb, 16).rightJustified(6, '0').toUpper()),
        QVariant::fromValue(rgb));
    comboBackground_->setCurrentIndex(named);
}

// Copies the block as the base for read and loads it into the boxes, replacing values a box cannot
// hold. Such a replacement is stored if the operator accepts, even if that box was never touched.
void OverlayDevicePanel::show(std::span<const uint8_t> deviceBlock, const QString& title)
{
    shown_ = recordCopy(deviceBlock, ov::kBlockBytes);
    const std::span<const uint8_t> d(shown_);
    takeTitle(title_, title);
    editName_->setText(fromLatin1(ov::name(d)));
    editAddress_->setText(AddressBoxText(bytes::le32(d, ov::kAddress)));
    spinPort_->setValue(int(portOr(bytes::le32(d, ov::kPort), ov::kDefaultPort)));
    spinStreamPort_->setValue(int(portOr(bytes::le32(d, ov::kStreamPort), ov::kDefaultStreamPort)));
    const uint32_t resolution = bytes::le32(d, ov::kResolution);
    // Stored values 1 to 3 become items 0 to 2. Anything else, such as 0 or 7, shows the first
    // item, and read then stores it as 1.
    comboResolution_->setCurrentIndex(resolution >= 1 && resolution <= 3 ? int(resolution) - 1 : 0);
    cbAlertImage_->setChecked(bytes::le32(d, ov::kShowAlertImage) != 0);
    // The limit is applied while the value is still unsigned. A stored 0xFFFFFFFF would turn into
    // -1 as an int and land on the lowest position; this way it lands on kMaxX. A stored 0 is
    // raised to 1 by the box itself.
    spinImageX_->setValue(int(std::min<uint32_t>(bytes::le32(d, ov::kAlertImageX), kMaxX)));
    spinImageY_->setValue(int(std::min<uint32_t>(bytes::le32(d, ov::kAlertImageY), kMaxY)));
    cbLogo_->setChecked(bytes::le32(d, ov::kShowLogo) != 0);
    spinLogoX_->setValue(int(std::min<uint32_t>(bytes::le32(d, ov::kLogoX), kMaxX)));
    spinLogoY_->setValue(int(std::min<uint32_t>(bytes::le32(d, ov::kLogoY), kMaxY)));
    cbFullScreen_->setChecked(bytes::le32(d, ov::kFullScreen) != 0);
    showBackground(overlay_view::rgbOf(bytes::le32(d, ov::kBackground)));
    cbStreamingAudio_->setChecked((bytes::le32(d, ov::kOptions) & ov::kStreamingAudio) != 0);
    cbGpi2_->setChecked(bytes::le32(d, ov::kInputTrigger) != 0);
    cbGpi4_->setChecked(bytes::le32(d, ov::kHoldOffInput) != 0);
}

// Unlike the EAC servers, where the port is compared too, two overlay devices at one address are
// refused even on different ports.
bool OverlayDevicePanel::validate(std::span<const uint8_t> record, int position) const
{
    if (record.size() < ov::kLength)
        return false;
    const uint32_t address = DialogAddress(editAddress_);
    if (!rl::validAddress(address))
        return false;
    // One device per address, whatever its port.
    for (size_t i = 0; i < ov::kDeviceBlocks; ++i) {
        const auto d = ov::block(record, i);
        // The block under edit is skipped, so saving a device without changing its address passes.
        // A block not in use is skipped too, so an address left behind in it does not stand in the
        // way.
        if (int(i) != position && ov::inUse(d) && bytes::le32(d, ov::kAddress) == address)
            return false;
    }
    return true;
}

// Lays the edited fields over the copy taken by show. The recipient list keeps its stored bytes
// here and is filled in by ReadOverlayDevice. A block that is too short is left as it is.
void OverlayDevicePanel::read(std::span<uint8_t> d) const
{
    if (d.size() < ov::kBlockBytes)
        return;
    std::copy(shown_.begin(), shown_.end(), d.begin());
    setShortString(d, ov::kName, ov::kNameMax, latin1(editName_->text()));
    const uint32_t address = DialogAddress(editAddress_);
    bytes::setLe32(d, ov::kAddress, address);
    // The block holds the address twice, and both places must be written together or they would
    // disagree after an edit.
    bytes::setLe32(d, ov::kAddressCopy, address);
    bytes::setLe32(d, ov::kPort, uint32_t(spinPort_->value()));
    bytes::setLe32(d, ov::kStreamPort, uint32_t(spinStreamPort_->value()));
    // Undoes the shift made in show: item 0 is stored as 1 and item 2 as 3.
    bytes::setLe32(d, ov::kResolution, uint32_t(comboResolution_->currentIndex() + 1));
    bytes::setLe32(d, ov::kShowAlertImage, cbAlertImage_->isChecked() ? 1 : 0);
    bytes::setLe32(d, ov::kAlertImageX, uint32_t(spinImageX_->value()));
    bytes::setLe32(d, ov::kAlertImageY, uint32_t(spinImageY_->value()));
    bytes::setLe32(d, ov::kShowLogo, cbLogo_->isChecked() ? 1 : 0);
    bytes::setLe32(d, ov::kLogoX, uint32_t(spinLogoX_->value()));
    bytes::setLe32(d, ov::kLogoY, uint32_t(spinLogoY_->value()));
    // The colour takes the upper three bytes and leaves the lowest one free: 0x112233 becomes
    // 0x11223300. Full screen then adds kOpaque, so that choice is stored both here and in its own
    // field.
    uint32_t colour = comboBackground_->currentData().toUInt() << 8;
    if (cbFullScreen_->isChecked())
        colour |= ov::kOpaque;
    bytes::setLe32(d, ov::kFullScreen, cbFullScreen_->isChecked() ? 1 : 0);
    bytes::setLe32(d, ov::kBackground, colour);
    bytes::setLe32(d, ov::kInputTrigger, cbGpi2_->isChecked() ? 1 : 0);
    bytes::setLe32(d, ov::kHoldOffInput, cbGpi4_->isChecked() ? 1 : 0);
    // The options word holds more than this one switch may cover, so just the streaming bit is
    // cleared and set again; the others keep the value they had in the shown block.
    uint32_t options = bytes::le32(d, ov::kOptions) & ~ov::kStreamingAudio;
    if (cbStreamingAudio_->isChecked())
        options |= ov::kStreamingAudio;
    bytes::setLe32(d, ov::kOptions, options);
}

// --- SnmpServerPanel

SnmpServerPanel::SnmpServerPanel(QWidget* parent) : QWidget(parent)
{
    setObjectName("panel_snmp_server");
    auto* layout = new QVBoxLayout(this);
    title_ = makeTitle("lbl_snmp_title", QString::fromLatin1(kDefaultTitle), this);
    layout->addWidget(title_);

    auto* form = new QFormLayout;
    editAddress_ = makeEdit("edit_snmp_ip", kAddressChars, this);
    form->addRow("IP Address", editAddress_);
    spinPort_ = makeSpin("spin_snmp_port", 1, kMaxPort, this);
    spinPort_->setValue(snmp::kDefaultPort);
    form->addRow("Trap Port", spinPort_);
    layout->addLayout(form);

    cbHeartbeat_ = makeCheck("cb_snmp_heartbeat", "Enable Heartbeat Trap Messages", this);
    // The doubled ampersand prints as a single one; one alone would be taken as the mark of a
    // shortcut key.
    cbStatus_ = makeCheck("cb_snmp_status", "Enable Fault && Status Trap Messages", this);
    cbActivation_ = makeCheck("cb_snmp_activation", "Enable EAS Activation Trap Messages", this);
    cbLogging_ = makeCheck("cb_snmp_logging", "Enable EAS Logging Trap Messages", this);
    cbAlertReady_ = makeCheck("cb_snmp_alert_ready", "Send Traps when an EAS Alert is Ready", this);
    for (QCheckBox* c : {cbHeartbeat_, cbStatus_, cbActivation_, cbLogging_, cbAlertReady_})
        layout->addWidget(c);
    // Offered once a server is shown.
    cbAlertReady_->setVisible(false);
    layout->addStretch(1);

    btnAccept_ = makeButton("btn_snmp_accept", "ACCEPT", this);
    btnCancel_ = makeButton("btn_snmp_cancel", "CANCEL", this);
    layout->addLayout(buttonRow(btnAccept_, btnCancel_));
}

// Loads a server that has already been decoded, so unlike the byte-based panels no copy is kept:
// what read returns comes from the boxes alone. A stored port of 0 stands for the default port.
void SnmpServerPanel::show(const snmp::TrapServer& s, const QString& title)
{
    takeTitle(title_, title);
    editAddress_->setText(AddressBoxText(s.address));
    spinPort_->setValue(s.port != 0 ? int(s.port) : int(snmp::kDefaultPort));
    cbAlertReady_->setVisible(true);
    cbAlertReady_->setChecked((s.trapKinds & snmp::kAlertReadyTraps) != 0);
    cbHeartbeat_->setChecked((s.trapKinds & snmp::kHeartbeatTraps) != 0);
    cbStatus_->setChecked((s.trapKinds & snmp::kStatusTraps) != 0);
    cbActivation_->setChecked((s.trapKinds & snmp::kEasTraps) != 0);
    cbLogging_->setChecked((s.trapKinds & snmp::kLogTraps) != 0);
}

// Compares address and port together. The port is taken through read, so the check uses the very
// value that would be stored, including its fallback to the default.
bool SnmpServerPanel::validate(std::span<const uint8_t> record, int position) const
{
    if (record.size() < snmp::kLength)
        return false;
    const uint32_t address = DialogAddress(editAddress_);
    if (!rl::validAddress(address))
        return false;
    return snmp::duplicate(record, address, read().port, position) < 0;
}

snmp::TrapServer SnmpServerPanel::read() const
{
    snmp::TrapServer s;
    s.address = DialogAddress(editAddress_);
    // The box ends at kMaxPort, 65535, so the cast to 16 bits loses nothing.
    s.port = spinPort_->value() < 1 ? snmp::kDefaultPort : uint16_t(spinPort_->value());
    // The sum starts at zero and adds each kind at most once, so it gives the same result as
    // joining the bits, provided the kinds do not overlap.
    s.trapKinds = 0;
    if (cbHeartbeat_->isChecked())
        s.trapKinds += snmp::kHeartbeatTraps;
    if (cbStatus_->isChecked())
        s.trapKinds += snmp::kStatusTraps;
    if (cbAlertReady_->isChecked())
        s.trapKinds += snmp::kAlertReadyTraps;
    if (cbActivation_->isChecked())
        s.trapKinds += snmp::kEasTraps;
    if (cbLogging_->isChecked())
        s.trapKinds += snmp::kLogTraps;
    return s;
}

// --- IpSwitchPanel

IpSwitchPanel::IpSwitchPanel(QWidget* parent) : QWidget(parent)
{
    setObjectName("panel_ipgpo_device");
    auto* layout = new QVBoxLayout(this);
    title_ = makeTitle("lbl_ipgpo_title", QString::fromLatin1(kTitle), this);
    layout->addWidget(title_);

    auto* form = new QFormLayout;
    editAddress_ = makeEdit("edit_ipgpo_ip", kAddressChars, this);
    form->addRow("IP Address", editAddress_);
    spinPort_ = makeSpin("spin_ipgpo_port", 1, kMaxPort, this);
    spinPort_->setValue(int(kDefaultPort));
    form->addRow("TCP Port", spinPort_);
    editName_ = makeEdit("edit_ipgpo_name", kNameChars, this);
    form->addRow("Name", editName_);
    layout->addLayout(form);

    layout->addWidget(new QLabel("Locations/Users Serviced", this));
    recipients_ = new RecipientCheckList(QStringLiteral("list_ipgpo_fips"), QStringLiteral("cb_ipgpo_all_fips"), this);
    layout->addWidget(recipients_, 1);

    btnAccept_ = makeButton("btn_ipgpo_accept", "ACCEPT", this);
    btnCancel_ = makeButton("btn_ipgpo_cancel", "CANCEL", this);
    layout->addLayout(buttonRow(btnAccept_, btnCancel_));
}

// Fills the boxes and hands the recipients to the check list in the byte form that list takes,
// since this device holds them as plain numbers.
void IpSwitchPanel::show(const ips::Device& d, const QStringList& countyItems, const QStringList& userItems)
{
    title_->setText(QString::fromLatin1(kTitle));
    editName_->setText(fromLatin1(d.name));
    editAddress_->setText(AddressBoxText(d.address));
    spinPort_->setValue(int(portOr(d.port, kDefaultPort)));
    std::array<uint8_t, rl::kListBytes> values{};
    // Capped at what the buffer is laid out for, and the same capped count goes to the check list;
    // a longer list in the device is cut here. Value i goes to byte 4 * i, so three values fill
    // bytes 0 to 11 and the rest stays zero.
    const size_t n = std::min(d.list.size(), rl::kListValues);
    for (size_t i = 0; i < n; ++i)
        bytes::setLe32(values, 4 * i, d.list[i]);
    recipients_->fill(countyItems, userItems, uint32_t(n), values);
}

// Passes when the address is valid, no other switch uses it whatever the port, and at least one
// recipient is chosen. A device that serves nobody is refused, unless the box for all locations is
// checked.
bool IpSwitchPanel::validate(std::span<const uint8_t> record, int position) const
{
    if (record.size() < ips::kLength)
        return false;
    const uint32_t address = DialogAddress(editAddress_);
    if (!rl::validAddress(address) || ips::duplicate(record, address, position) >= 0)
        return false;
    return recipients_->allLocations() || recipients_->checkedCount() > 0;
}

ips::Device IpSwitchPanel::read() const
{
    ips::Device d;
    // Cut before the conversion, which works as a byte limit because Latin-1 takes one byte per
    // character.
    d.name = latin1(editName_->text().left(int(ips::kNameField)));
    d.address = DialogAddress(editAddress_);
    d.port = uint32_t(spinPort_->value());
    // All locations are stored as the single value kListAll and not as a list of every number, so
    // the two forms must not be mixed in one list.
    if (recipients_->allLocations())
        d.list = {rl::kListAll};
    else
        d.list = recipients_->checkedNumbers();
    return d;
}

// --- Twnd_ipdev_cfg_gui

Twnd_ipdev_cfg_gui::Twnd_ipdev_cfg_gui(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowStaysOnTopHint)
{
    setObjectName("Twnd_ipdev_cfg_gui");
    setWindowTitle("Encoder/Decoder Configuration");
    setModal(false);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    panels_ = new QStackedWidget(this);
    layout->addWidget(panels_);

    eacPanel_ = new EacServerPanel(panels_);
    answerWith(eacPanel_, eacPanel_->acceptButton(), eacPanel_->cancelButton());
    overlayPanel_ = new OverlayDevicePanel(panels_);
    answerWith(overlayPanel_, overlayPanel_->acceptButton(), overlayPanel_->cancelButton());
    snmpPanel_ = new SnmpServerPanel(panels_);
    answerWith(snmpPanel_, snmpPanel_->acceptButton(), snmpPanel_->cancelButton());
    ipSwitchPanel_ = new IpSwitchPanel(panels_);
    answerWith(ipSwitchPanel_, ipSwitchPanel_->acceptButton(), ipSwitchPanel_->cancelButton());

    scte18Panel_ = new Scte18RecipientPanel(panels_);
    addEditorPanel(scte18Panel_);
    // This panel reports its answer by signals of its own instead of handing out its buttons, so
    // it is wired here and not through answerWith, with the same values: 1 for accept, -1 for
    // cancel.
    connect(scte18Panel_, &Scte18RecipientPanel::acceptClicked, this, [this] { accept_ = 1; });
    connect(scte18Panel_, &Scte18RecipientPanel::cancelClicked, this, [this] { accept_ = -1; });
    connect(scte18Panel_, &Scte18RecipientPanel::locationsRequested, this, [this] { showLocations(scte18Panel_); });
    scte18Panel_->setMessageHandler([this](const QString& text) { say(text); });

    selection_ = new RecipientSelectionPanel(panels_);
    panels_->addWidget(selection_);
    // Goes back to the editor that opened the locations. The choices stay in the selection panel,
    // where the Read call picks them up, so returning does not write anything into the entry.
    connect(selection_, &RecipientSelectionPanel::done, this, [this] {
        if (underSelection_)
            panels_->setCurrentWidget(underSelection_);
        underSelection_ = nullptr;
    });
    // The locations button only swaps the visible panel. Its contents were filled when the entry
    // was shown, so opening it a second time keeps the choices made the first time.
    connect(eacPanel_->locationsButton(), &QPushButton::clicked, this, [this] { showLocations(eacPanel_); });
    connect(overlayPanel_->locationsButton(), &QPushButton::clicked, this, [this] { showLocations(overlayPanel_); });
    selection_->checkList()->message = [this](const QString& text) { say(text); };
    ipSwitchPanel_->recipients()->message = [this](const QString& text) { say(text); };

    setFixedSize(kDefaultSize);
}

// A click does no more than record the answer: the window stays open and the boxes keep their
// contents, so the caller can validate and read them.
void Twnd_ipdev_cfg_gui::answerWith(QWidget* panel, QPushButton* accept, QPushButton* cancel)
{
    panels_->addWidget(panel);
    connect(accept, &QPushButton::clicked, this, [this] { accept_ = 1; });
    connect(cancel, &QPushButton::clicked, this, [this] { accept_ = -1; });
}

// Ignores null and a panel that is already in the stack, so it can be called again with the same
// one. The stack becomes the parent of an added panel.
void Twnd_ipdev_cfg_gui::addEditorPanel(QWidget* panel)
{
    if (panel && panels_->indexOf(panel) < 0)
        panels_->addWidget(panel);
}

// Puts the shared locations panel over an editor and remembers which one to return to. The
// selection panel itself is refused, because its done signal would then lead back to itself and
// the editor would be out of reach.
void Twnd_ipdev_cfg_gui::showLocations(QWidget* over)
{
    if (!over || panels_->indexOf(over) < 0 || over == selection_)
        return;
    underSelection_ = over;
    panels_->setCurrentWidget(selection_);
}

QWidget* Twnd_ipdev_cfg_gui::currentPanel() const
{
    return panels_->currentWidget();
}

// Common last step of the Show methods, run after the panel is filled so that old values are not
// seen. Clearing accept_ is what makes the next wait start afresh; an answer left from the last
// entry would end it at once.
void Twnd_ipdev_cfg_gui::showPanel(QWidget* panel, QSize size)
{
    accept_ = 0;
    underSelection_ = nullptr;
    panels_->setCurrentWidget(panel);
    // The size is fixed before the move, as the position is worked out from it. On a free area of
    // 1920 by 1080 at the origin the centre is (959, 539), so a 600 by 400 window goes to (659,
    // 339).
    setFixedSize(size);
    if (const QScreen* s = screen())
        move(s->availableGeometry().center() - QPoint(size.width() / 2, size.height() / 2));
    show();
    raise();
    activateWindow();
}

// Messages go to the handler when one is set; only without one does a message box open, and that
// holds up the caller until the operator closes it.
void Twnd_ipdev_cfg_gui::say(const QString& text)
{
    if (message)
        message(windowTitle(), text);
    else
        QMessageBox::warning(this, windowTitle(), text);
}

// Fills both the editor and the shared locations panel, because the entry holds the recipients
// next to the server settings. The copy is requested at full entry length, as the list taken from
// it must lie inside.
void Twnd_ipdev_cfg_gui::ShowEacServer(std::span<const uint8_t> entry, const QStringList& countyItems,
                                       const QStringList& userItems)
{
    const std::vector<uint8_t> e = recordCopy(entry, dvs::kEntryBytes);
    const std::span<const uint8_t> shown(e);
    eacPanel_->show(shown);
    selection_->fill(countyItems, userItems, bytes::le32(shown, dvs::kListCount),
                     shown.subspan(dvs::kList, rl::kListBytes));
    showPanel(eacPanel_, kBigSize);
}

bool Twnd_ipdev_cfg_gui::ValidateEacServer(std::span<const uint8_t> record, int position) const
{
    return eacPanel_->validate(record, position);
}

// The order matters: the panel copies the whole shown entry over the target, old recipient list
// included, so the new list and its count must be written after it. The length check up front
// keeps a short entry from being half written.
void Twnd_ipdev_cfg_gui::ReadEacServer(std::span<uint8_t> entry) const
{
    if (entry.size() < dvs::kEntryBytes)
        return;
    eacPanel_->read(entry);
    bytes::setLe32(entry, dvs::kListCount, selection_->readOrAll(entry.subspan(dvs::kList, rl::kListBytes)));
}

// Works like ShowEacServer on the overlay block layout. A title of two characters or fewer leaves
// the heading that is already there.
void Twnd_ipdev_cfg_gui::ShowOverlayDevice(std::span<const uint8_t> deviceBlock, const QStringList& countyItems,
                                           const QString& title, const QStringList& userItems)
{
    const std::vector<uint8_t> d = recordCopy(deviceBlock, ov::kBlockBytes);
    const std::span<const uint8_t> shown(d);
    overlayPanel_->show(shown, title);
    selection_->fill(countyItems, userItems, bytes::le32(shown, ov::kListCount),
                     shown.subspan(ov::kList, rl::kListBytes));
    showPanel(overlayPanel_, kBigSize);
}

bool Twnd_ipdev_cfg_gui::ValidateOverlayDevice(std::span<const uint8_t> record, int position) const
{
    return overlayPanel_->validate(record, position);
}

// The device fields come first and the recipients second, since the panel's read puts the old list
// back along with the rest of the block.
void Twnd_ipdev_cfg_gui::ReadOverlayDevice(std::span<uint8_t> deviceBlock) const
{
    if (deviceBlock.size() < ov::kBlockBytes)
        return;
    overlayPanel_->read(deviceBlock);
    bytes::setLe32(deviceBlock, ov::kListCount,
                   selection_->readOrAll(deviceBlock.subspan(ov::kList, rl::kListBytes)));
}

// The count is read as a single byte here, where the other two layouts use a 32-bit value;
// ReadScte18Recipient has to write it in the same width.
void Twnd_ipdev_cfg_gui::ShowScte18Recipient(std::span<const uint8_t> entry, const QStringList& countyItems,
                                             const QString& title, int group, const QStringList& userItems)
{
    const std::vector<uint8_t> e = recordCopy(entry, sc::kEntryBytes);
    const std::span<const uint8_t> shown(e);
    scte18Panel_->show(shown, title, group);
    selection_->fill(countyItems, userItems, shown[sc::kListCount], shown.subspan(sc::kList, rl::kListBytes));
    showPanel(scte18Panel_, kBigSize);
}

bool Twnd_ipdev_cfg_gui::ValidateScte18Recipient(std::span<const uint8_t> record, int position) const
{
    return scte18Panel_->validate(record, position);
}

void Twnd_ipdev_cfg_gui::ReadScte18Recipient(std::span<uint8_t> entry) const
{
    if (entry.size() < sc::kEntryBytes)
        return;
    scte18Panel_->read(entry);
    // The recipient's count is one byte; at most 32 values fit it.
    entry[sc::kListCount] = uint8_t(selection_->readOrAll(entry.subspan(sc::kList, rl::kListBytes)));
}

// Does not touch the locations panel, as a trap server has no recipients; it uses the smaller
// window size.
void Twnd_ipdev_cfg_gui::ShowSnmpServer(const snmp::TrapServer& server, const QString& title)
{
    snmpPanel_->show(server, title);
    showPanel(snmpPanel_, kDefaultSize);
}

bool Twnd_ipdev_cfg_gui::ValidateSnmpServer(std::span<const uint8_t> record, int position) const
{
    return snmpPanel_->validate(record, position);
}

snmp::TrapServer Twnd_ipdev_cfg_gui::ReadSnmpServer() const
{
    return snmpPanel_->read();
}

// The switch editor carries its own recipient list, so the shared locations panel is neither
// filled here nor read in ReadIpSwitch.
void Twnd_ipdev_cfg_gui::ShowIpSwitch(const ips::Device& device, const QStringList& countyItems,
                                      const QStringList& userItems)
{
    ipSwitchPanel_->show(device, countyItems, userItems);
    showPanel(ipSwitchPanel_, kBigSize);
}

bool Twnd_ipdev_cfg_gui::ValidateIpSwitch(std::span<const uint8_t> record, int position) const
{
    return ipSwitchPanel_->validate(record, position);
}

ips::Device Twnd_ipdev_cfg_gui::ReadIpSwitch() const
{
    return ipSwitchPanel_->read();
}

// Waits until a button or reject has set an answer, or the window is no longer visible. Returns 1
// for accept, -1 for cancel, and 0 when the window was hidden without either, so callers should
// test for 1 and not for nonzero. The answer is not cleared here but in showPanel.
int Twnd_ipdev_cfg_gui::waitForAccept()
{
    waitUntil([this] { return accept_ != 0 || !isVisible(); });
    return accept_;
}

void Twnd_ipdev_cfg_gui::reject()
{
    // Escape and closing the window answer like CANCEL, so a waiting caller
    // never reads an editor the operator walked away from.
    accept_ = -1;
    // Runs after the answer is set, because it hides the window and signals the end of the dialog;
    // whoever reacts to that must already find -1.
    QDialog::reject();
}

}  // namespace tempesta::ui
