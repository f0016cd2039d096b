/*
 * Builds one window with four stacked panels and records what the operator presses in public state
 * fields. A click or key stores a number and leaves the window open; the operation that showed it
 * reads the field, so Qt events must keep being processed while it waits. showPanel() picks the
 * panel and decides whether the message above it is visible.
 */
#include "ui/wait_dialog.h"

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

const QString TwndTempestamsg::kRestMessage = QStringLiteral("... Wait a Moment ...\nUploading Data to the Encoder/Decoder");

// With CustomizeWindowHint the frame gets just the parts named here, so a title bar is requested
// but no close button.
TwndTempestamsg::TwndTempestamsg(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowStaysOnTopHint)
{
    setObjectName("TwndTempestamsg");
    setWindowTitle(QStringLiteral("Tempesta Configuration Message"));
    // Not modal, so showing it does not block the caller, which goes on with its work.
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
    // Pages must be added in the order of the Panel enum, None 0, Sites 1, LinkType 2, Upload 3,
    // because showPanel() uses the enum value as the page index.
    panels_->addWidget(new QWidget(panels_));   // Panel::None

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
    // ACCEPT, a double click on a site and Return in the name box all give 1; CANCEL gives -1.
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
    // One choice is checked from the start, so ACCEPT has an answer to give even if the operator
    // touches nothing.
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
    // Stays hidden until the host shows upload progress; a press is a request that the operation
    // picks up later.
    abort_->hide();
    connect(abort_, &QPushButton::clicked, this, [this] { abortState = 1; });
    enableTerminal_ = new QCheckBox(QStringLiteral("Enable Terminal"), upload);
    enableTerminal_->setObjectName("cbTerm");
    ul->addWidget(uploadLabel_);
    ul->addWidget(uploadBar_);
    ul->addWidget(abort_, 0, Qt::AlignCenter);
    ul->addWidget(enableTerminal_);
    panels_->addWidget(upload);

    setFixedSize(360, 300);
}

void TwndTempestamsg::setMessage(const QString& text) { message_->setText(text); }
void TwndTempestamsg::showCancel(bool visible) { cancel_->setVisible(visible); }

void TwndTempestamsg::showPanel(Panel p)
{
    panels_->setCurrentIndex(int(p));
    // The site and link type panels take over the window, so the general message is hidden for
    // them.
    message_->setVisible(p == Panel::None || p == Panel::Upload);
}

bool TwndTempestamsg::ethernetChosen() const { return ethernet_->isChecked(); }

void TwndTempestamsg::btnPromptClick(int outcome) { siteAcceptState = outcome; }

void TwndTempestamsg::keyPressEvent(QKeyEvent* e)
{
    // The list must be visible: when it is hidden, keys take the ordinary dialog route even on the
    // site panel.
    if (panels_->currentIndex() == int(Panel::Sites) && siteList_->isVisible()) {
        // With single selection Return or Enter accepts; with any other mode Delete does, and
        // Enter falls through to the dialog.
        const bool multi = siteList_->selectionMode() != QAbstractItemView::SingleSelection;
        if ((!multi && (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter)) ||
            (multi && e->key() == Qt::Key_Delete)) {
            btnPromptClick(1);
            return;
        }
    }
    // Escape ends up in reject(), which this class overrides to do nothing, so it does not close
    // the window.
    QDialog::keyPressEvent(e);
}

}  // namespace tempesta::ui
