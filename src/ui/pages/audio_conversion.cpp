#include "ui/pages/audio_conversion.h"

#include "app/core/tool.h"
#include "link/operator_host.h"

#include <QDir>

namespace tempesta::ui {

ConvertedAudio ChooseAndConvert(const AlertContext& c, alerts::AudioSection section)
{
    ConvertedAudio out;
    link::OperatorHost& host = c.host;
    const app::Workspace& ws = c.tool.workspace();
    QDir().mkpath(ws.tempDir());
    // A folder of its own, so no earlier conversion can pass for this one and
    // nothing is left behind.
    out.folder = std::make_unique<QTemporaryDir>(ws.tempDir() + QStringLiteral("audio-XXXXXX"));
    if (!out.folder->isValid()) {
        host.message(QString(),
                     QStringLiteral("Cannot create a folder for the converted audio in %1").arg(ws.tempDir()),
                     link::OperatorHost::Buttons::Ok, link::OperatorHost::Icon::Error);
        return out;
    }
    alerts::ConvertOptions options;
    options.converterProgram = ws.audioConverter();
    options.outputFolder = out.folder->path();
    // The conversion pumps events while the converter runs: no second
    // operation may start meanwhile.
    const bool pagesWere = host.pagesEnabled();
    host.setPagesEnabled(false);
    out.path = alerts::ChooseAndConvertWavForUnit(section, host, options);
    host.setPagesEnabled(pagesWere);
    return out;
}

}  // namespace tempesta::ui
