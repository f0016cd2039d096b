#pragma once
// What a configuration page needs: the site's configuration image (through
// the tool), the window's one view binder that refreshes, applies and
// compares every page's rows, and the operator's dialogs for the editors'
// refusals. The window fills it in once; each page keeps a copy.
#include "ui/pages/view_binding.h"

#include <functional>

namespace tempesta::app {
class Tool;
}
namespace tempesta::link {
class OperatorHost;
}

namespace tempesta::ui {

struct ConfigPageContext {
    app::Tool& tool;
    ViewBinder& binder;
    link::OperatorHost& host;
};

}  // namespace tempesta::ui
