#pragma once
// The Debug page's ROM and table sources: "Compile ROM File" joins the
// firmware parts' S-record files into one ROM file, led by the wait
// window's ROM builder panel; "Make FIPS File" and "Make States File" write
// the location and state tables as assembler source into the program folder.
#include <QGroupBox>

#include <functional>
#include <optional>

class QPushButton;

namespace tempesta::app {
class Tool;
}
namespace tempesta::link {
class OperatorHost;
}

namespace tempesta::ui {

class TwndTempestamsg;

class RomToolsGroup : public QGroupBox {
    Q_OBJECT
public:
    struct Context {
        app::Tool& tool;
        link::OperatorHost& host;
        TwndTempestamsg& wait;
        // Everything of the main window but the wait window, whose panel
        // leads the compile.
        std::function<void(bool enabled)> setWindowEnabled;
    };

    RomToolsGroup(Context context, QWidget* parent = nullptr);

    QPushButton* compileButton() const { return btnBuildSRec_; }
    QPushButton* fipsButton() const { return btnMakeFIPS_; }
    QPushButton* statesButton() const { return btnMakeStates_; }

    // "Compile ROM File".
    void btnBuildSRecClick();
    // "Make FIPS File" (false) and "Make States File" (true).
    void btnMakeFIPSClick(bool states);

private:
    // Shows `prompt` on the panel and waits for OK (true) or CANCEL.
    bool waitForOk(const QString& prompt);
    QString folder() const;

    Context c_;
    QPushButton* btnBuildSRec_;
    QPushButton* btnMakeFIPS_;
    QPushButton* btnMakeStates_;
    QString lastFolder_;
};

}  // namespace tempesta::ui
