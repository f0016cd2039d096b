#pragma once
// "What will change" in the operator's words: each difference between the
// site's configuration and the unit's as the page, the control's caption and
// the values shown ("Counties › Subdivisions of Marion, IN: 7 → 23"), so the
// window's question and the command line's report read the same.
#include "config/sections.h"
#include "transfer/compare.h"

#include <QString>
#include <QStringList>
#include <vector>

namespace tempesta::transfer {

// One line per difference: "Page › Caption: what the unit holds → what goes".
// `file` is what is about to be sent, `unit` what the unit holds.
QStringList PreviewLines(const std::vector<Difference>& differences, const config::ConfigImage& file,
                         const config::ConfigImage& unit);

// At most `limit` lines, then "and N more".
QStringList LimitedLines(const QStringList& lines, int limit);

}  // namespace tempesta::transfer
