#pragma once
// Pictures of every page of the window as it stands, for the documentation:
// `tempesta --screenshots DIR` (see scripts/screenshots.sh).
#include <QString>

namespace tempesta::ui {

class TTempestaWnd;

// Shows each page in turn and saves the window as DIR/NN-name.png; the
// number of pictures written, or -1 when the folder cannot be made.
int SaveScreenshots(TTempestaWnd& window, const QString& folder);

}  // namespace tempesta::ui
