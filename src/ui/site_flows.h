#pragma once
// The Main page's site commands as the operator sees them: Select and
// Delete (the site list in the wait window), Add and Modify (the name box
// there), and Import and Export of a configuration file. Each drops the
// link, saves what is unsaved and keeps the pages disabled while it asks;
// the work itself is the tool's.
#include <QString>

#include <cstdint>
#include <functional>
#include <vector>

class QWidget;

namespace tempesta::app {
class Tool;
}
namespace tempesta::link {
class OperatorHost;
}

namespace tempesta::ui {

class TwndTempestamsg;

class SiteFlows {
public:
    struct Context {
        app::Tool& tool;
        link::OperatorHost& host;
        TwndTempestamsg* wait;
        // Disabled while a question is up.
        QWidget* pages;
        // The name that reveals the Utilities page's firmware button was typed.
        std::function<void()> revealFlashFirmware;
        // A line for the operator that needs no answer (the status bar).
        std::function<void(const QString&)> note;
        // Puts the operator in the Main page's address field, its text selected.
        std::function<void()> selectAddress;
    };

    explicit SiteFlows(Context context) : c_(std::move(context)) {}

    void selectSite(bool deleteMode);
    void addSite(bool modifyMode);
    void importConfig(bool exportMode);

private:
    // After an import: which connection settings now differ from `before`.
    void showConnectionChanges(const std::vector<uint8_t>& before);

    Context c_;
    // Where the last import or export went: the next one starts there.
    QString lastFolder_;
};

}  // namespace tempesta::ui
