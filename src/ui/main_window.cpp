#include "ui/main_window.h"

#include "common/wait.h"
#include "ui/wait_dialog.h"
#include "ui/widget_host.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QStatusBar>
#include <QTabWidget>
#include <QToolTip>
#include <QVBoxLayout>

namespace tempesta::ui {

namespace {

constexpr int kClientWidth = 727;
constexpr int kClientHeight = 511;

// Captions keep their CR LF line breaks in our texts; Qt breaks on LF alone.
QString caption(const char* text) { return QString::fromLatin1(text).replace(QLatin1String("\r\n"), QLatin1String("\n")); }

QPushButton* button(const char* objectName, const char* text, QWidget* parent)
{
    auto* b = new QPushButton(caption(text), parent);
    b->setObjectName(QString::fromLatin1(objectName));
    return b;
}

}  // namespace

TTempestaWnd::TTempestaWnd(app::Workspace workspace, app::OperatorHost* host, QWidget* parent)
    : QMainWindow(parent, Qt::Window | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowMinimizeButtonHint |
                              Qt::WindowCloseButtonHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint),
      tool_(std::move(workspace))
{
    setObjectName("TTempestaWnd");
    if (!host) {
        ownHost_ = std::make_unique<WidgetHost>(this);
        host = ownHost_.get();
    }
    host_ = host;
    wait_ = new TwndTempestamsg(this);
    buildPages();
    FormCreate();
}

TTempestaWnd::~TTempestaWnd() = default;

void TTempestaWnd::buildPages()
{
    auto* central = new QWidget(this);
    auto* layout = new QVBoxLayout(central);
    layout->setContentsMargins(2, 2, 2, 2);

    panelConfigChanged_ = new QLabel(QStringLiteral("Upload Configuration to the Tempesta"), central);
    panelConfigChanged_->setObjectName("panel_config_changed");
    panelConfigChanged_->setStyleSheet(QStringLiteral("background:#c00000;color:white;font-weight:bold;padding:3px"));
    static_cast<QLabel*>(panelConfigChanged_)->setAlignment(Qt::AlignCenter);
    panelConfigChanged_->installEventFilter(this);
    panelConfigChanged_->hide();
    layout->addWidget(panelConfigChanged_);

    pgcMain_ = new QTabWidget(central);
    pgcMain_->setObjectName("pgcMain");
    layout->addWidget(pgcMain_);

    pgcMain_->addTab(buildMainPage(), QStringLiteral(" Main   "));
    const std::pair<const char*, const char*> emptyPages[] = {
        {"tab_general", "General  "},      {"tab_network", "Interfaces "},  {"tab_county_cfg", "Counties  "},
        {"tab_eas_cfg", " Events  "},      {"tab_radio_cfg", " Radios  "},   {"tab_audio_cfg", " Audio  "},
        {"tab_user_cfg", " Users  "},      {"tab_ip_devices", "IP Devices "}, {"tab_snmp_cfg", "Management "},
    };
    for (const auto& [name, text] : emptyPages) {
        auto* page = new QWidget(pgcMain_);
        page->setObjectName(QString::fromLatin1(name));
        pgcMain_->addTab(page, QString::fromLatin1(text));
    }
    logsPageIndex_ = pgcMain_->addTab(buildLogsPage(), QStringLiteral("  Logs    "));

    auto* utilities = new QWidget(pgcMain_);
    utilities->setObjectName("tab_utilities");
    auto* ul = new QGridLayout(utilities);
    btnFlashFirmware_ = button("btn_flash_firmware", "Advanced\r\nFirmware Upgrade", utilities);
    btnFlashFirmware_->hide();
    btnFlashFirmware_->setEnabled(false);
    btnFlashFirmware_->setToolTip(QStringLiteral("Single-file programming is not available in this version."));
    ul->addWidget(btnFlashFirmware_, 0, 0, Qt::AlignLeft | Qt::AlignTop);
    pgcMain_->addTab(utilities, QStringLiteral(" Utilities "));

    auto* debug = new QWidget(pgcMain_);
    debug->setObjectName("tab_debug");
    auto* dl = new QVBoxLayout(debug);
    cbDebug_ = new QCheckBox(QStringLiteral("Show Debug"), debug);
    dl->addWidget(cbDebug_);
    auto* inner = new QTabWidget(debug);
    inner->addTab(new QWidget(inner), QStringLiteral("   Flash   "));
    inner->addTab(new QWidget(inner), QStringLiteral("  Terminal  "));
    dl->addWidget(inner);
    debugPageIndex_ = pgcMain_->addTab(debug, QStringLiteral("Debug"));
    connect(cbDebug_, &QCheckBox::toggled, this, &TTempestaWnd::cbDebugClick);

    setCentralWidget(central);

    auto* bar = new QStatusBar(this);
    bar->setObjectName("main_status_bar");
    bar->setSizeGripEnabled(false);
    const int widths[3] = {280, 280, 50};
    for (int i = 0; i < 3; ++i) {
        status_[i] = new QLabel(bar);
        status_[i]->setFixedWidth(widths[i]);
        status_[i]->setFrameStyle(QFrame::Panel | QFrame::Sunken);
        bar->addWidget(status_[i]);
    }
    setStatusBar(bar);
    setFixedSize(kClientWidth, kClientHeight);

    connect(pgcMain_, &QTabWidget::currentChanged, this, &TTempestaWnd::pgcMainChange);
}

QWidget* TTempestaWnd::buildMainPage()
{
    auto* page = new QWidget(pgcMain_);
    page->setObjectName("tab_main");
    auto* grid = new QGridLayout(page);

    auto* siteBox = new QGroupBox(QStringLiteral("Selected System"), page);
    auto* sl = new QGridLayout(siteBox);
    labelCurrSite_ = new QLabel(siteBox);
    labelCurrSite_->setObjectName("label_curr_site");
    QFont f = labelCurrSite_->font();
    f.setBold(true);
    f.setPointSize(f.pointSize() + 2);
    labelCurrSite_->setFont(f);
    sl->addWidget(labelCurrSite_, 0, 0, 1, 4);
    auto* select = button("btn_select_site", "Select", siteBox);
    auto* del = button("btn_delete_site", "Delete", siteBox);
    auto* add = button("btn_add_site", "Add", siteBox);
    auto* modify = button("btn_modify_site", "Modify", siteBox);
    sl->addWidget(select, 1, 0);
    sl->addWidget(del, 1, 1);
    sl->addWidget(add, 1, 2);
    sl->addWidget(modify, 1, 3);
    connect(select, &QPushButton::clicked, this, [this] { click_select_site(false); });
    connect(del, &QPushButton::clicked, this, [this] { click_select_site(true); });
    connect(add, &QPushButton::clicked, this, [this] { click_add_site(false); });
    connect(modify, &QPushButton::clicked, this, [this] { click_add_site(true); });
    grid->addWidget(siteBox, 0, 0, 1, 2);

    auto* files = new QGroupBox(QStringLiteral("Configuration Files"), page);
    auto* fl = new QHBoxLayout(files);
    auto* exp = button("btn_export_config", "EXPORT\r\nConfiguration", files);
    auto* imp = button("btn_import_config", "IMPORT\r\nConfiguration", files);
    fl->addWidget(exp);
    fl->addWidget(imp);
    connect(exp, &QPushButton::clicked, this, [this] { click_import_config(true); });
    connect(imp, &QPushButton::clicked, this, [this] { click_import_config(false); });
    grid->addWidget(files, 1, 0, 1, 2);
    grid->setRowStretch(2, 1);
    return page;
}

QWidget* TTempestaWnd::buildLogsPage()
{
    auto* page = new QWidget(pgcMain_);
    page->setObjectName("tab_logs");
    auto* l = new QVBoxLayout(page);
    memoEasLog_ = new QPlainTextEdit(page);
    memoEasLog_->setObjectName("memo_eas_log");
    memoEasLog_->setReadOnly(true);
    memoEasLog_->setLineWrapMode(QPlainTextEdit::NoWrap);
    l->addWidget(memoEasLog_);
    auto* row = new QHBoxLayout;
    auto* wrap = new QCheckBox(QStringLiteral("Word Wrap"), page);
    connect(wrap, &QCheckBox::toggled, this, [this](bool on) {
        memoEasLog_->setLineWrapMode(on ? QPlainTextEdit::WidgetWidth : QPlainTextEdit::NoWrap);
    });
    cbShowComLog_ = new QCheckBox(QStringLiteral("Show COM RX Log"), page);
    cbShowComLog_->hide();
    connect(cbShowComLog_, &QCheckBox::toggled, this, [this](bool on) {
        if (btnLogDownload_)
            btnLogDownload_->setVisible(!on);
        if (btnLogDelete_)
            btnLogDelete_->setVisible(!on);
        refreshLogsView();
    });
    row->addWidget(wrap);
    row->addWidget(cbShowComLog_);
    row->addStretch(1);
    l->addLayout(row);
    return page;
}

void TTempestaWnd::FormCreate()
{
    connect(&tool_, &app::Tool::siteShown, this, &TTempestaWnd::showSite);
    connect(&tool_, &app::Tool::reminderChanged, panelConfigChanged_, &QWidget::setVisible);
    connect(&tool_, &app::Tool::saveFailed, this, [this](const QString& m) {
        if (!tool_.startingUp())
            host().message(QStringLiteral("Configuration File Error"), m, app::OperatorHost::Buttons::Ok,
                           app::OperatorHost::Icon::Error);
    });
    tool_.formCreate();

    setWindowTitle(QString::fromLatin1(kWindowCaption));
    QApplication::setApplicationDisplayName(QString());
    status_[0]->setText(QStringLiteral("Not Connected"));
    pgcMain_->setCurrentIndex(0);
}

void TTempestaWnd::showEvent(QShowEvent* e)
{
    QMainWindow::showEvent(e);
    if (!shown_) {
        shown_ = true;
        FormShow();
    }
}

void TTempestaWnd::FormShow()
{
    cbDebug_->setChecked(TEMPESTA_DEBUG_MODE != 0);
    cbDebugClick(TEMPESTA_DEBUG_MODE != 0);
    pgcMain_->setCurrentIndex(0);
    tool_.formShow();
}

void TTempestaWnd::cbDebugClick(bool on)
{
    debugMode_ = on;
    pgcMain_->setTabVisible(debugPageIndex_, on);
    cbShowComLog_->setVisible(on);
    btnFlashFirmware_->setVisible(on || btnFlashFirmware_->property("revealed").toBool());
}

void TTempestaWnd::showSite(const QString& name)
{
    const QString shown = name.isEmpty() ? QString::fromLatin1(app::kDefaultSiteName) : name;
    labelCurrSite_->setText(shown);
    status_[1]->setText(QStringLiteral("System: ") + shown);
}

bool TTempestaWnd::PromptUploadChanges()
{
    if (!panelConfigChanged_->isVisible())
        return false;
    const auto a = host().message(
        QStringLiteral("Configuration Changes Must Be Uploaded to the Encoder/Decoder"),
        QStringLiteral("Configuration changes have not been uploaded to the Encoder/Decoder.\n\nChanges made to the "
                       "configuration must be uploaded to the Encoder/Decoder before they take effect.\n\nWould you "
                       "like to program the Encoder/Decoder configuration now?"),
        app::OperatorHost::Buttons::YesNo, app::OperatorHost::Icon::Question);
    // Programming the unit arrives with the configuration transfer; until
    // then a Yes cannot be carried out and the changes stay in the file.
    return a == app::OperatorHost::Answer::Yes;
}

void TTempestaWnd::closeEvent(QCloseEvent* e)
{
    PromptUploadChanges();
    FormDestroy();
    e->accept();
}

bool TTempestaWnd::eventFilter(QObject* watched, QEvent* e)
{
    if (watched == panelConfigChanged_ && e->type() == QEvent::MouseButtonDblClick) {
        PromptUploadChanges();
        return true;
    }
    return QMainWindow::eventFilter(watched, e);
}

void TTempestaWnd::FormDestroy()
{
    engineeringList_.clear();
    tool_.formDestroy();
}

void TTempestaWnd::pgcMainChange(int index)
{
    if (tool_.image().unsavedChanges())
        tool_.saveChanges();
    if (index == logsPageIndex_)
        refreshLogsView();
    else
        memoEasLog_->clear();
}

void TTempestaWnd::refreshLogsView()
{
    if (pgcMain_->currentIndex() != logsPageIndex_)
        return;
    memoEasLog_->setPlainText(tool_.logText(cbShowComLog_->isChecked()));
}

void TTempestaWnd::click_select_site(bool deleteMode)
{
    if (tool_.disconnectLink)
        tool_.disconnectLink();
    pgcMain_->setEnabled(false);
    tool_.saveChanges();

    auto* list = wait_->siteList();
    wait_->siteAccept()->setText(deleteMode ? QStringLiteral("DELETE") : QStringLiteral("ACCEPT"));
    wait_->siteCancel()->setText(deleteMode ? QStringLiteral("EXIT") : QStringLiteral("CANCEL"));
    wait_->siteTitle()->setText(deleteMode ? QStringLiteral("Delete Tempesta Systems")
                                           : QStringLiteral("Select an Tempesta System"));
    list->setSelectionMode(deleteMode ? QAbstractItemView::ExtendedSelection : QAbstractItemView::SingleSelection);
    list->clear();
    list->addItems(tool_.ListSites());
    list->show();
    wait_->siteName()->hide();
    wait_->siteNameLabel()->hide();
    wait_->showPanel(TwndTempestamsg::Panel::Sites);
    wait_->siteAcceptState = 0;
    wait_->show();

    waitUntil([this] { return wait_->siteAcceptState != 0; });

    auto finish = [this] {
        wait_->hide();
        wait_->showPanel(TwndTempestamsg::Panel::None);
        pgcMain_->setEnabled(true);
    };
    if (wait_->siteAcceptState < 0) {
        finish();
        return;
    }
    if (deleteMode &&
        host().message(QStringLiteral("Delete Tempesta System"),
                       QStringLiteral("Deleting an Tempesta System will Remove All of\nthe Configuration and Log Files "
                                      "for that System.\nSelect \"OK\" to Continue, or Cancel to Abort."),
                       app::OperatorHost::Buttons::OkCancel,
                       app::OperatorHost::Icon::Warning) != app::OperatorHost::Answer::Ok) {
        finish();
        return;
    }
    QStringList selected;
    for (int i = 0; i < list->count(); ++i)
        if (list->item(i)->isSelected())
            selected << list->item(i)->text();
    if (deleteMode)
        tool_.deleteSites(selected);
    else if (!selected.isEmpty())
        tool_.SwitchSite(selected.first());
    finish();
}

void TTempestaWnd::click_add_site(bool modifyMode)
{
    if (tool_.disconnectLink)
        tool_.disconnectLink();
    pgcMain_->setEnabled(false);
    tool_.saveChanges();

    wait_->siteAccept()->setText(QStringLiteral("ACCEPT"));
    wait_->siteCancel()->setText(QStringLiteral("CANCEL"));
    wait_->siteTitle()->setText(modifyMode ? QStringLiteral("Modify an Tempesta System")
                                           : QStringLiteral("Add a New Tempesta System"));
    wait_->siteName()->setText(modifyMode ? tool_.siteName() : QString());
    wait_->siteList()->hide();
    wait_->siteName()->show();
    wait_->siteNameLabel()->show();
    wait_->showPanel(TwndTempestamsg::Panel::Sites);
    wait_->siteAcceptState = 0;
    wait_->show();
    wait_->siteName()->setFocus();

    for (;;) {
        waitUntil([this] { return wait_->siteAcceptState != 0; });
        if (wait_->siteAcceptState < 0)
            break;
        const QString typed = wait_->siteName()->text();
        const auto r = modifyMode ? tool_.modifySite(typed) : tool_.addSite(typed);
        if (r == app::Tool::AddResult::AdvancedUpgrade) {
            btnFlashFirmware_->setProperty("revealed", true);
            btnFlashFirmware_->show();
            break;
        }
        if (r != app::Tool::AddResult::Invalid)
            break;
        host().message(QStringLiteral("ADD Tempesta System Error"),
                       QStringLiteral("The Tempesta System Could Not be Added.  Verify that a\nValid Name is Entered, "
                                      "Duplicate Names Are Not Allowed."),
                       app::OperatorHost::Buttons::Ok, app::OperatorHost::Icon::Error);
        wait_->siteName()->clear();
        wait_->siteAcceptState = 0;
    }
    wait_->hide();
    wait_->showPanel(TwndTempestamsg::Panel::None);
    pgcMain_->setEnabled(true);
}

void TTempestaWnd::click_import_config(bool exportMode)
{
    pgcMain_->setEnabled(false);
    const QString folder = lastFolder_.isEmpty() ? tool_.workspace().configDir() : lastFolder_;
    const QString chosen =
        exportMode ? host().saveFileName(QStringLiteral("Export Tempesta Configuration"),
                                         QStringLiteral("Tempesta Configuration Files (*.cfg)"), folder)
                   : host().openFileName(QStringLiteral("Import Tempesta Configuration"),
                                         QStringLiteral("Tempesta Configuration Files (*.cfg *.dat)"), folder);
    if (!chosen.isEmpty())
        lastFolder_ = QFileInfo(chosen).absolutePath();

    if (exportMode) {
        if (chosen.size() > 2 && !tool_.exportConfig(chosen))
            host().message(QStringLiteral("Configuration File Error"),
                           QStringLiteral("Error Writing Tempesta Configuration File."),
                           app::OperatorHost::Buttons::Ok, app::OperatorHost::Icon::Error);
    } else if (chosen.size() <= 2 || !QFileInfo(chosen).isFile()) {
        if (!chosen.isEmpty())
            host().message(QStringLiteral("Configuration File Error"),
                           QStringLiteral("Error Opening Tempesta Configuration File."),
                           app::OperatorHost::Buttons::Ok, app::OperatorHost::Icon::Error);
    } else if (QFileInfo(chosen).fileName() == QLatin1String("AUsites.dat")) {
        const auto a = host().message(
            QStringLiteral("Warning - Import Multiple Configurations"),
            QStringLiteral(" The selected file is a database of multiple Encoder/Decoder systems. \n\n This Operation "
                           "will import configurations for all referenced Encoder/Decoder systems.  \n\n Select OK "
                           "to Continue Importing -or- Cancel to Abort the Import Process. "),
            app::OperatorHost::Buttons::OkCancel, app::OperatorHost::Icon::Warning);
        if (a == app::OperatorHost::Answer::Ok) {
            wait_->setMessage(QStringLiteral("... Wait a Moment ...\nImporting Encoder/Decoder Configurations"));
            wait_->showPanel(TwndTempestamsg::Panel::None);
            wait_->show();
            QApplication::processEvents();
            tool_.importConfig(chosen);
        }
    } else {
        tool_.importConfig(chosen);
    }
    wait_->setMessage(TwndTempestamsg::kRestMessage);
    wait_->hide();
    pgcMain_->setEnabled(true);
}

}  // namespace tempesta::ui
