#pragma once
// Asking the operator for a WAV file and converting it for the unit, as the
// audio page's upload and the debug page's board audio both do: into a fresh
// folder under the workspace's Temp/, with the pages disabled while the
// converter runs (the wait pumps events).
#include "alerts/ops/audio_convert.h"
#include "ui/pages/alert_context.h"

#include <QTemporaryDir>
#include <memory>

namespace tempesta::ui {

struct ConvertedAudio {
    std::unique_ptr<QTemporaryDir> folder;  // holds the file; removed with this
    QString path;                           // empty: nothing to send
};

ConvertedAudio ChooseAndConvert(const AlertContext& c, alerts::AudioSection section);

}  // namespace tempesta::ui
