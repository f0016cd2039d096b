#pragma once
// The program's icon, drawn in code so the window needs no image plugin; the
// same picture is installed as an SVG for the desktop's menus.
#include <QIcon>

namespace tempesta::ui {

QIcon AppIcon();

}  // namespace tempesta::ui
