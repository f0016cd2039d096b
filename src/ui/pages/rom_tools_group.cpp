#include "ui/pages/rom_tools_group.h"

#include "app/core/tool.h"
#include "common/wait.h"
#include "link/operator_host.h"
#include "tools/location_sources.h"
#include "tools/rom_builder.h"
#include "ui/dialogs/wait_dialog.h"

#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

#include <array>

namespace tempesta::ui {

using link::OperatorHost;

namespace {

// The file dialogs take Qt's filter form of "S-Records|*.mot".
const QString kSRecordFilter = QStringLiteral("S-Records (*.mot)");

// The label shows "&&" as one ampersand.
QString PromptText(const char* text)
{
    return QString::fromLatin1(text).replace(QLatin1String("&&"), QLatin1String("&"));
}

QPushButton* button(const char* name, const char* caption, QWidget* parent)
{
    auto* b = new QPushButton(QString::fromLatin1(caption), parent);
    b->setObjectName(QString::fromLatin1(name));
    b->setMinimumHeight(30);
    return b;
}

}  // namespace

RomToolsGroup::RomToolsGroup(Context context, QWidget* parent)
    : QGroupBox(QStringLiteral("  ROM and Tables  "), parent), c_(std::move(context))
{
    setObjectName("grp_rom_tools");
    auto* l = new QVBoxLayout(this);
    l->setContentsMargins(6, 4, 6, 6);
    l->setSpacing(4);
    btnBuildSRec_ = button("btnBuildSRec", "Compile ROM File", this);
    btnMakeFIPS_ = button("btnMakeFIPS", "Make FIPS File", this);
    btnMakeStates_ = button("btnMakeStates", "Make States File", this);
    btnMakeFIPS_->setToolTip(QString::fromLatin1(tools::kFipsSourceName) + QStringLiteral(" in the program folder"));
    btnMakeStates_->setToolTip(QString::fromLatin1(tools::kStatesSourceName) +
                               QStringLiteral(" in the program folder"));
    for (QPushButton* b : {btnBuildSRec_, btnMakeFIPS_, btnMakeStates_})
        l->addWidget(b);
    connect(btnBuildSRec_, &QPushButton::clicked, this, &RomToolsGroup::btnBuildSRecClick);
    connect(btnMakeFIPS_, &QPushButton::clicked, this, [this] { btnMakeFIPSClick(false); });
    connect(btnMakeStates_, &QPushButton::clicked, this, [this] { btnMakeFIPSClick(true); });
}

QString RomToolsGroup::folder() const { return lastFolder_.isEmpty() ? c_.tool.workspace().root : lastFolder_; }

bool RomToolsGroup::waitForOk(const QString& prompt)
{
    TwndTempestamsg& w = c_.wait;
    w.romPrompt()->setText(prompt);
    w.romAcceptState = 1;
    waitUntil([&w] { return w.romAcceptState != 1 || !w.isVisible(); });
    return w.isVisible() && w.romAcceptState == 0;
}

void RomToolsGroup::btnBuildSRecClick()
{
    TwndTempestamsg& w = c_.wait;
    if (w.isVisible())
        return;  // the wait window serves one operation at a time
    if (c_.setWindowEnabled)
        c_.setWindowEnabled(false);
    w.showPanel(TwndTempestamsg::Panel::RomBuilder);
    w.romTitle()->show();
    w.romParts()->show();
    w.show();
    w.raise();

    auto finish = [this, &w] {
        w.hide();
        w.romTitle()->show();
        w.romParts()->show();
        w.romPrompt()->setText(TwndTempestamsg::kRomPromptRest);
        w.showPanel(TwndTempestamsg::Panel::None);
        if (c_.setWindowEnabled)
            c_.setWindowEnabled(true);
    };
    auto say = [this](const QString& title, const QString& text) {
        c_.host.message(title, text, OperatorHost::Buttons::Ok, OperatorHost::Icon::Error);
    };

    std::array<bool, tools::kRomParts> checked{};
    if (!waitForOk(TwndTempestamsg::kRomPromptRest)) {
        finish();
        return;
    }
    const std::vector<bool> boxes = w.romPartsChecked();
    for (size_t i = 0; i < checked.size() && i < boxes.size(); ++i)
        checked[i] = boxes[i];
    if (std::none_of(checked.begin(), checked.end(), [](bool b) { return b; })) {
        finish();
        return;
    }
    w.romTitle()->hide();
    w.romParts()->hide();
    if (!waitForOk(PromptText(tools::kRomFilePrompt))) {
        finish();
        return;
    }
    const QString rom = c_.host.saveFileName(QString::fromLatin1(tools::kRomFileDialogTitle), kSRecordFilter, folder());
    if (rom.size() < 3) {
        say(QStringLiteral("ROM File Open Error"), QStringLiteral("Select ROM File Error"));
        finish();
        return;
    }
    lastFolder_ = QFileInfo(rom).absolutePath();

    const auto askFile = [this](const QString& prompt) -> std::optional<QString> {
        if (!waitForOk(prompt))
            return std::nullopt;
        const QString path = c_.host.openFileName(prompt, kSRecordFilter, folder());
        if (!path.isEmpty())
            lastFolder_ = QFileInfo(path).absolutePath();
        return path;
    };
    const tools::RomResult result = tools::CompileRom(checked, rom, askFile);
    for (const QString& line : result.terminalLines)
        c_.host.terminalAppendLine(line);
    finish();
    if (result.outcome == tools::RomResult::Outcome::Failed)
        say(result.title, result.message);
}

void RomToolsGroup::btnMakeFIPSClick(bool states)
{
    // Into the program folder, replacing the file there; nothing is asked.
    const QString name = QString::fromLatin1(states ? tools::kStatesSourceName : tools::kFipsSourceName);
    const QString path = QDir(c_.tool.workspace().root).filePath(name);
    QString error;
    if (!tools::WriteSourceFile(path, states ? tools::StatesSourceLines() : tools::FipsSourceLines(), &error))
        c_.host.message(QStringLiteral("Make Source File"),
                        QStringLiteral("%1 could not be written:\n%2").arg(path, error), OperatorHost::Buttons::Ok,
                        OperatorHost::Icon::Error);
}

}  // namespace tempesta::ui
