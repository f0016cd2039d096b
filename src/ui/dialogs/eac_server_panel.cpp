/*
 * Edits one server entry through a form. Showing an entry keeps a private copy of its bytes and
 * fills the controls from it; reading starts from that copy and lays the controls' values over it,
 * so bytes the form has no control for come back as they were shown. A table of protocol rules
 * decides which controls are enabled, emptied or forced, and it is applied both when the operator
 * picks another protocol and when an entry is shown. Validation is a separate call against the
 * whole record, which reading does not repeat.
 */
#include "ui/dialogs/eac_server_panel.h"

#include "ui/dialogs/editor_panel_parts.h"

#include "common/bytes.h"
#include "common/text.h"
#include "config/dvs168_config.h"
#include "config/record_fields.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QVBoxLayout>

#include <array>

namespace tempesta::ui {

namespace rl = config::recipients;
namespace dvs = config::dvs168;
using config::record_fields::recordCopy;
using config::record_fields::setShortString;
using namespace editor_parts;

namespace {

// What each "Protocol Type" item offers, in item order.
struct ProtocolRule {
    const char* item;
    const char* userLabel;
    const char* passwordLabel;
    bool credentials;  // user name and password editable; else emptied
    bool eomAbort;     // "Disable EOM Abort messages" offered; else unchecked
    bool easDuration;  // "Use the EAS Duration" offered; else unchecked
    uint32_t port;     // proposed on every change
    bool portEditable;
    int eanText;  // -1 offered, else forced to 0/1
    // Only enables the token box; when false, the box keeps its value, unlike the account boxes,
    // which are emptied.
    bool token;
};
// Indexed by the combo's item and by the result of protocolOfKind(), so the rows must stay in the
// order of EacServerPanel::Protocol.
constexpr std::array<ProtocolRule, 4> kProtocolRules = {{
    {"Evertz / EAC", "FTP Username", "FTP Password", true, true, true, dvs::kEacEvertzPort, true, -1, false},
    {"DCM Splicer", "Username", "Password", true, false, true, dvs::kDcmSplicerPort, true, 0, false},
    {"FTP Alert Audio & Text", "FTP Username", "FTP Password", true, false, false, dvs::kFtpAlertFilesPort, false, 1,
     false},
    {"EAS Text Protocol", "FTP Username", "FTP Password", false, false, false, dvs::kTextProtocolPort, true, 0, true},
}};

// The kind bits read() clears and builds again from the controls; other stored bits survive an
// edit. A bit that gets a control here must join the mask, or unticking it would leave the old bit
// set.
constexpr uint32_t kEditorKindBits = dvs::kUseEasDuration | dvs::kFtpAlertFiles | dvs::kIncludeEanText |
                                     dvs::kDisableEomAbort | dvs::kDcmSplicer | dvs::kTextProtocol;

int protocolOfKind(uint32_t kind)
{
    // The FTP variant wins over the kind bits: it is how the server is
    // shown and how the list names it.
    if (kind & dvs::kFtpAlertFiles)
        return EacServerPanel::FtpAlertFiles;
    // The order decides when several bits are set: an entry with both kTextProtocol and
    // kDcmSplicer shows as the text protocol, and one with no protocol bit as Evertz / EAC.
    if (kind & dvs::kTextProtocol)
        return EacServerPanel::TextProtocol;
    if (kind & dvs::kDcmSplicer)
        return EacServerPanel::DcmSplicer;
    return EacServerPanel::EvertzEac;
}

}  // namespace

EacServerPanel::EacServerPanel(QWidget* parent) : QWidget(parent)
{
    setObjectName("panel_sa_config");
    auto* layout = new QVBoxLayout(this);
    title_ = makeTitle("lbl_sa_title", QString::fromLatin1(kTitle), this);
    layout->addWidget(title_);

    auto* form = new QFormLayout;
    editAddress_ = makeEdit("edit_sa_ip", kAddressChars, this);
    form->addRow("IP Address", editAddress_);
    // A spin box clamps to its range, so port 0 can be neither typed nor set.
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

    for (const ProtocolRule& r : kProtocolRules)
        comboProtocol_->addItem(QString::fromLatin1(r.item));
    // Connected only after the items are in, because the first addItem() moves the index from -1
    // to 0 and would already fire the signal. The direct call below then applies the first row
    // once.
    connect(comboProtocol_, &QComboBox::currentIndexChanged, this, &EacServerPanel::change_eac_protocol_type);
    change_eac_protocol_type(EvertzEac);
}

// Applies one row of the rules. This overwrites values as well as enabling controls: going to EAS
// Text Protocol and back to Evertz / EAC loses a typed account and puts the port at that
// protocol's proposal.
void EacServerPanel::change_eac_protocol_type(int item)
{
    // The combo reports -1 while it has no selection, and no row belongs to that.
    if (item < 0 || item >= int(kProtocolRules.size()))
        return;
    const ProtocolRule& r = kProtocolRules[size_t(item)];
    lblUserName_->setText(QString::fromLatin1(r.userLabel));
    lblPassword_->setText(QString::fromLatin1(r.passwordLabel));
    if (!r.credentials) {
        editUserName_->clear();
        editPassword_->clear();
    }
    editUserName_->setEnabled(r.credentials);
    editPassword_->setEnabled(r.credentials);
    if (!r.eomAbort)
        cbDisableEom_->setChecked(false);
    cbDisableEom_->setEnabled(r.eomAbort);
    if (!r.easDuration)
        cbDuration_->setChecked(false);
    cbDuration_->setEnabled(r.easDuration);
    spinPort_->setValue(int(r.port));
    spinPort_->setEnabled(r.portEditable);
    // A 0 or 1 sets the tick and locks the box; -1 leaves the tick alone and unlocks it. FTP Alert
    // Audio & Text (1) ticks it, and a change from there to Evertz / EAC (-1) leaves it ticked but
    // editable.
    if (r.eanText >= 0)
        cbEanText_->setChecked(r.eanText == 1);
    cbEanText_->setEnabled(r.eanText < 0);
    spinToken_->setEnabled(r.token);
}

// Loads an entry in two passes: first the protocol with its rules, then the stored values on top.
// It also records what read() needs to tell an edited user name from an untouched one.
void EacServerPanel::show(std::span<const uint8_t> entry)
{
    shown_ = recordCopy(entry, dvs::kEntryBytes);
    const std::span<const uint8_t> e(shown_);
    title_->setText(QString::fromLatin1(kTitle));
    editName_->setText(fromLatin1(dvs::deviceName(e)));

    const uint32_t kind = bytes::le32(e, dvs::kKind);
    const int item = protocolOfKind(kind);
    {
        // Emptying and refilling would send index changes through the protocol handler; with the
        // signal blocked, the rules run once, by the direct call below.
        const QSignalBlocker quiet(comboProtocol_);
        comboProtocol_->clear();
        for (const ProtocolRule& r : kProtocolRules)
            comboProtocol_->addItem(QString::fromLatin1(r.item));
        comboProtocol_->setCurrentIndex(item);
    }
    // Has to come before the stored values are set, since it resets the port, the account boxes
    // and some ticks.
    change_eac_protocol_type(item);

    editAddress_->setText(AddressBoxText(bytes::le32(e, dvs::kAddress)));
    // A stored port that is refused shows as the protocol's proposed port, and read() then stores
    // that proposal.
    spinPort_->setValue(int(portOr(bytes::le32(e, dvs::kPort), kProtocolRules[size_t(item)].port)));
    editUserName_->clear();
    editPassword_->clear();
    keepLongUserName_ = false;
    if (item != TextProtocol) {
        const std::string user = dvs::userName(e);
        const std::string password = dvs::password(e);
        if (!user.empty())
            editUserName_->setText(fromLatin1(user));
        // The box cuts text at kUserNameChars, so a stored name of 70 characters shows its first
        // 64. The flag lets read() know that the box holds only a part.
        keepLongUserName_ = user.size() > size_t(kUserNameChars);
        if (!password.empty())
            editPassword_->setText(fromLatin1(password));
    }
    // Taken from the box and not from `user`, so that it holds the text after the cut, which is
    // what read() compares with.
    shownUserName_ = editUserName_->text();
    const uint32_t token = bytes::le32(e, dvs::kToken);
    // For the other protocols read() puts the address in the token field, so the stored number
    // counts only for the text protocol and within the range; otherwise the box starts at
    // kTokenMin.
    spinToken_->setValue(
        item == TextProtocol && token >= dvs::kTokenMin && token <= dvs::kTokenMax ? int(token) : int(dvs::kTokenMin));
    // Set last, so the stored bits replace the ticks the protocol's rule has just forced, on
    // locked boxes too.
    cbDuration_->setChecked((kind & dvs::kUseEasDuration) != 0);
    cbEanText_->setChecked((kind & dvs::kIncludeEanText) != 0);
    cbDisableEom_->setChecked((kind & dvs::kDisableEomAbort) != 0);
}

// Judges the controls as they stand and changes nothing. A record shorter than dvs::kLength or an
// address that is not valid fails before the duplicate search.
bool EacServerPanel::validate(std::span<const uint8_t> record, int position) const
{
    if (record.size() < dvs::kLength)
        return false;
    const uint32_t address = DialogAddress(editAddress_);
    if (!rl::validAddress(address))
        return false;
    // A negative result means no clash; `position` keeps the edited server from clashing with
    // itself.
    return dvs::findDuplicate(record, address, uint32_t(spinPort_->value()), position) < 0;
}

void EacServerPanel::read(std::span<uint8_t> e) const
{
    // Too small a target is left untouched, and the caller gets no sign of it.
    if (e.size() < dvs::kEntryBytes)
        return;
    // Needs an earlier show(), as shown_ is empty until then. The whole entry is overwritten, so
    // changes made to these bytes since show() are lost, and fields kept elsewhere must be written
    // after this call.
    std::copy(shown_.begin(), shown_.end(), e.begin());
    const std::span<const uint8_t> shown(shown_);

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
        // Without the text protocol the token field carries the server's address, in the same form
        // as the address field.
        bytes::setLe32(e, dvs::kToken, address);
        // The box takes fewer characters than the record keeps: a longer
        // stored name the operator left alone is kept whole.
        const QString user = editUserName_->text();
        // Skipping the write leaves the copied bytes in place: the 70-character name shown as 64
        // stays whole. Once the text differs, the typed name replaces all of it.
        if (!(keepLongUserName_ && user == shownUserName_))
            setShortString(e, dvs::kUserName, dvs::kUserNameMax, latin1(user));
        setShortString(e, dvs::kPassword, dvs::kPasswordMax, latin1(editPassword_->text()));
        // Evertz / EAC adds no bit here, which is how protocolOfKind() finds it again. FTP alert
        // files set the EAN bit whatever the box shows.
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

}  // namespace tempesta::ui
