/*
 * Builds one window with a message line and a stack of panels, and turns clicks and keys into
 * public state numbers. Outside code picks a panel with showPanel(), fills it through the
 * accessors and watches the matching state field while events are processed. The handlers here
 * write those fields but do not put them back to waiting, so a number left from an earlier use has
 * to be cleared before the next wait. No button hides the window or changes the panel; both are
 * left to the operation that uses it.
 */
#include "ui/dialogs/wait_dialog.h"

#include "tools/rom_builder.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace tempesta::ui {

const QString TwndTempestamsg::kRomPromptRest = QString::fromLatin1(tools::kRomPanelRestPrompt);
const QString TwndTempestamsg::kRestMessage =
    QStringLiteral("... Wait a Moment ...\nUploading Data to the Encoder/Decoder");

// With Qt::CustomizeWindowHint only the frame parts named here are asked for, so the title bar is
// requested without a close button.
TwndTempestamsg::TwndTempestamsg(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowStaysOnTopHint)
{
    setObjectName("TwndTempestamsg");
    setWindowTitle(QStringLiteral("Tempesta Configuration Message"));
    setModal(false);

    auto* layout = new QVBoxLayout(this);
    message_ = new QLabel(kRestMessage, this);
    message_->setObjectName("lblWait");
    message_->setAlignment(Qt::AlignCenter);
    layout->addWidget(message_);
    cancel_ = new QPushButton(QStringLiteral("CANCEL"), this);
    cancel_->setObjectName("btnEXT");
    cancel_->hide();
    connect(cancel_, &QPushButton::clicked, this, [this] { cancelState = 1; });
    layout->addWidget(cancel_, 0, Qt::AlignCenter);

    panels_ = new QStackedWidget(this);
    layout->addWidget(panels_);
    // showPanel() uses the Panel value as the page index, so the pages must be added in enum
    // order: this empty page is 0, then Sites 1, LinkType 2, Upload 3 and RomBuilder 4.
    panels_->addWidget(new QWidget(panels_));  // Panel::None

    // Site panel.
    auto* sites = new QWidget(panels_);
    sites->setObjectName("pnlSites");
    auto* sl = new QVBoxLayout(sites);
    siteTitle_ = new QLabel(sites);
    siteTitle_->setAlignment(Qt::AlignCenter);
    siteList_ = new QListWidget(sites);
    siteList_->setObjectName("list_sites");
    siteNameLabel_ = new QLabel(QStringLiteral("System Name"), sites);
    siteName_ = new QLineEdit(sites);
    siteName_->setObjectName("edit_site_name");
    siteName_->setMaxLength(30);
    siteAccept_ = new QPushButton(QStringLiteral("ACCEPT"), sites);
    siteAccept_->setObjectName("btn_site_accept");
    siteCancel_ = new QPushButton(QStringLiteral("CANCEL"), sites);
    siteCancel_->setObjectName("btn_site_cancel");
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(siteAccept_);
    buttons->addWidget(siteCancel_);
    sl->addWidget(siteTitle_);
    sl->addWidget(siteList_);
    sl->addWidget(siteNameLabel_);
    sl->addWidget(siteName_);
    sl->addLayout(buttons);
    // ACCEPT, a double click on a row and Return in the name edit all record the same 1, so the
    // waiting code cannot tell them apart and need not.
    connect(siteAccept_, &QPushButton::clicked, this, [this] { btnPromptClick(1); });
    connect(siteCancel_, &QPushButton::clicked, this, [this] { btnPromptClick(-1); });
    connect(siteList_, &QListWidget::itemDoubleClicked, this, [this] { btnPromptClick(1); });
    connect(siteName_, &QLineEdit::returnPressed, this, [this] { btnPromptClick(1); });
    panels_->addWidget(sites);

    // Link type panel.
    auto* link = new QWidget(panels_);
    link->setObjectName("pnlComSel");
    auto* ll = new QVBoxLayout(link);
    auto* group = new QGroupBox(QStringLiteral("Select Type of Communication Port"), link);
    auto* gl = new QVBoxLayout(group);
    serial_ = new QRadioButton(QStringLiteral("SERIAL / MODEM"), group);
    ethernet_ = new QRadioButton(QStringLiteral("ETHERNET"), group);
    // One button is checked from the start and the two exclude each other, so ethernetChosen() has
    // a definite answer even if the operator only presses ACCEPT.
    serial_->setChecked(true);
    gl->addWidget(serial_);
    gl->addWidget(ethernet_);
    ll->addWidget(group);
    auto* accept = new QPushButton(QStringLiteral("ACCEPT"), link);
    connect(accept, &QPushButton::clicked, this, [this] { linkTypeAcceptState = 1; });
    ll->addWidget(accept, 0, Qt::AlignCenter);
    panels_->addWidget(link);

    // Upload panel.
    auto* upload = new QWidget(panels_);
    upload->setObjectName("pnlULoad");
    auto* ul = new QVBoxLayout(upload);
    uploadLabel_ = new QLabel(upload);
    uploadLabel_->setAlignment(Qt::AlignCenter);
    uploadBar_ = new QProgressBar(upload);
    uploadBar_->setObjectName("barUload");
    uploadBar_->setTextVisible(false);
    abort_ = new QPushButton(QStringLiteral("ABORT"), upload);
    abort_->setObjectName("btnFAbort");
    abort_->hide();
    connect(abort_, &QPushButton::clicked, this, [this] { abortState = 1; });
    enableTerminal_ = new QCheckBox(QStringLiteral("Enable Terminal"), upload);
    enableTerminal_->setObjectName("cbTerm");
    ul->addWidget(uploadLabel_);
    ul->addWidget(uploadBar_);
    ul->addWidget(abort_, 0, Qt::AlignCenter);
    ul->addWidget(enableTerminal_);
    panels_->addWidget(upload);

    // ROM builder panel.
    auto* rom = new QWidget(panels_);
    rom->setObjectName("pnlSCompile");
    auto* rl = new QVBoxLayout(rom);
    romTitle_ = new QLabel(QString::fromLatin1(tools::kRomPanelTitle), rom);
    romTitle_->setObjectName("lblSRecTitle");
    romTitle_->setAlignment(Qt::AlignCenter);
    romPrompt_ = new QLabel(kRomPromptRest, rom);
    romPrompt_->setObjectName("lblSRecDlg");
    romPrompt_->setAlignment(Qt::AlignCenter);
    romPrompt_->setWordWrap(true);
    romParts_ = new QListWidget(rom);
    romParts_->setObjectName("cblSCompile");
    // The rows are filled before itemChanged is connected, so setting their first check state does
    // not run the rule below.
    for (const char* item : tools::kRomPartItems) {
        auto* it = new QListWidgetItem(QString::fromLatin1(item), romParts_);
        it->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable);
        it->setCheckState(Qt::Unchecked);
    }
    // At most one of the two constant data parts: they cover the same data.
    connect(romParts_, &QListWidget::itemChanged, this, [this](QListWidgetItem* changed) {
        // Unchecking a row below emits itemChanged again; this return ends that nested call at
        // once.
        if (changed->checkState() != Qt::Checked)
            return;
        std::array<bool, tools::kRomParts> checked{};
        for (int i = 0; i < tools::kRomParts; ++i)
            checked[size_t(i)] = romParts_->item(i)->checkState() == Qt::Checked;
        const auto kept = tools::ApplyRomCheckRule(checked);
        // Only rows that were checked and that the rule dropped are changed. `checked` is a
        // snapshot, so the nested signals do not alter what the loop compares.
        for (int i = 0; i < tools::kRomParts; ++i)
            if (!kept[size_t(i)] && checked[size_t(i)])
                romParts_->item(i)->setCheckState(Qt::Unchecked);
    });
    romOk_ = new QPushButton(QStringLiteral("OK"), rom);
    romOk_->setObjectName("btnSCompile");
    romCancel_ = new QPushButton(QStringLiteral("CANCEL"), rom);
    romCancel_->setObjectName("btnSRECcancel");
    // 0 is also the field's starting value, so a wait that did not first put 1 there would read as
    // OK before any click.
    connect(romOk_, &QPushButton::clicked, this, [this] { romAcceptState = 0; });
    connect(romCancel_, &QPushButton::clicked, this, [this] { romAcceptState = -1; });
    auto* romButtons = new QHBoxLayout;
    romButtons->addWidget(romOk_);
    romButtons->addWidget(romCancel_);
    rl->addWidget(romTitle_);
    rl->addWidget(romPrompt_, 1);
    rl->addWidget(romParts_, 1);
    rl->addLayout(romButtons);
    panels_->addWidget(rom);

    // One fixed size serves all panels, so the window keeps its size when showPanel() switches
    // pages; a panel that needs more room needs this changed too.
    setFixedSize(360, 300);
}

void TwndTempestamsg::setMessage(const QString& text) { message_->setText(text); }
void TwndTempestamsg::showCancel(bool visible) { cancel_->setVisible(visible); }

// The message line is shown with the empty and upload pages only. CANCEL is not touched here: it
// stays as showCancel() last left it, whichever panel is on top.
void TwndTempestamsg::showPanel(Panel p)
{
    panels_->setCurrentIndex(int(p));
    message_->setVisible(p == Panel::None || p == Panel::Upload);
}

std::vector<bool> TwndTempestamsg::romPartsChecked() const
{
    std::vector<bool> checked;
    for (int i = 0; i < romParts_->count(); ++i)
        checked.push_back(romParts_->item(i)->checkState() == Qt::Checked);
    return checked;
}

bool TwndTempestamsg::ethernetChosen() const { return ethernet_->isChecked(); }

void TwndTempestamsg::btnPromptClick(int outcome) { siteAcceptState = outcome; }

void TwndTempestamsg::keyPressEvent(QKeyEvent* e)
{
    // With a single-selection list Return or Enter accepts; in any other selection mode those keys
    // go on to QDialog and Delete accepts instead. Escape also reaches QDialog, which calls
    // reject(), empty in this class, so the window stays open.
    if (panels_->currentIndex() == int(Panel::Sites) && siteList_->isVisible()) {
        const bool multi = siteList_->selectionMode() != QAbstractItemView::SingleSelection;
        if ((!multi && (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter)) ||
            (multi && e->key() == Qt::Key_Delete)) {
            btnPromptClick(1);
            return;
        }
    }
    QDialog::keyPressEvent(e);
}

}  // namespace tempesta::ui
