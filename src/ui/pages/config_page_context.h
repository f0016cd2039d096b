#pragma once
// What a configuration page needs: the site's configuration image (through
// the tool), the window's one view binder that refreshes, applies and
// compares every page's rows, and the operator's dialogs for the editors'
// refusals. The window fills it in once; each page keeps a copy.
#include "ui/pages/view_binding.h"

#include <QString>

#include <functional>

namespace tempesta::app {
class Tool;
}
namespace tempesta::link {
class OperatorHost;
}

namespace tempesta::ui {

class Twnd_endec_cfg_gui;
class Twnd_ipdev_cfg_gui;

struct ConfigPageContext {
    ConfigPageContext(app::Tool& t, ViewBinder& b, link::OperatorHost& h) : tool(t), binder(b), host(h) {}

    app::Tool& tool;
    ViewBinder& binder;
    link::OperatorHost& host;
    // The window's one Encoder/Decoder Configuration window; pages without
    // one (tests of a single page) make their own.
    Twnd_endec_cfg_gui* endecDialog = nullptr;
    // The window's one alert recipient editor, the same way.
    Twnd_ipdev_cfg_gui* ipdevDialog = nullptr;
    // The Main page's communications password: editing the administrator
    // account, and seeing PINs and passwords, need the administrator's.
    std::function<QString()> mainPassword;
};

}  // namespace tempesta::ui
