#include "sim_boot_bridge.h"

#include "sim_identity.h"

#include "common/logging.h"

namespace tempesta::sim::detail {

namespace {

namespace cmd = link::cmd;

ImageVersions ShippedImages(const Options& opt)
{
    const Identity& id = opt.identity;
    ImageVersions v{id.bootLoaderVersion, id.dspVersion, ApplicationVersion(opt), id.locationTableVersion};
    if (!opt.applicationInFlash)
        v.application.reset();
    return v;
}

}  // namespace

BootLoaderBridge::BootLoaderBridge(Options& options, Sessions& sessions, AlertControlState& controls,
                                   std::function<void()> dropConnections)
    : opt_(options), sessions_(sessions), controls_(controls), dropConnections_(std::move(dropConnections)),
      boot_(ShippedImages(options)), applicationBaud_(options.serialBaud)
{
    if (!opt_.applicationInFlash) {
        boot_.start(false);
        opt_.serialBaud = opt_.bootLoaderBaud;
    }
}

void BootLoaderBridge::addRows(HandlerTable& table)
{
    // The debug page's button goes without a logon.
    table.add(cmd::kEnterBootLoader, Row([this](const Call& c) {
                                         ++controls_.bootLoaderEntries;
                                         Outcome o = Answer(status::kDone);
                                         if (!opt_.enterBootLoaderOnRequest)
                                             return o;
                                         // Handing over once the answer is out; a TCP
                                         // connection does not outlive the application.
                                         o.afterSent = [this] { enterBootLoader(); };
                                         o.closeAfter = c.link == Link::Tcp;
                                         return o;
                                     })
                                         .afterCanned()
                                         .withSession(Session::NotNeeded));
    // The boot loader's own commands mean nothing to the application.
    for (const link::CommandId command : {cmd::kBootControl, cmd::kBootRead, cmd::kBootErase, cmd::kBootProgram})
        table.add(command, Row([](const Call&) { return Answer(status::kInterfaceCommandError); }).afterCanned());
}

Outcome BootLoaderBridge::answer(const Request& r, Link link)
{
    BootLoader::Answer a =
        r.legacy ? boot_.text(r.text, !r.raw, opt_, link) : boot_.packet(r.command, r.payload, opt_, link);
    Outcome o = Answer(a.status, std::move(a.payload));
    o.plainText = a.plainText;
    switch (a.after) {
    case BootLoader::After::Nothing:
        break;
    case BootLoader::After::Restart:
        o.afterSent = [this] { restart(); };
        break;
    case BootLoader::After::FastSerial:
        o.afterSent = [this] { opt_.serialBaud = 38400; };
        break;
    }
    return o;
}

void BootLoaderBridge::enterBootLoader()
{
    boot_.start(true);
    // The application that kept the sessions is gone.
    sessions_.endAll();
    opt_.serialBaud = opt_.bootLoaderBaud;
}

void BootLoaderBridge::restart()
{
    boot_.countRestart();
    sessions_.endAll();
    const ImageVersions v = boot_.versionsInFlash();
    Identity& id = opt_.identity;
    id.bootLoaderVersion = v.bootLoader.value_or(0);
    id.dspVersion = v.dsp.value_or(0);
    id.applicationVersion = v.application.value_or(0);
    id.locationTableVersion = v.locationTable.value_or(0);
    // Without an application to start the boot loader runs again.
    if (v.application) {
        boot_.stop();
        opt_.serialBaud = applicationBaud_;
    } else {
        boot_.start(false);
        opt_.serialBaud = opt_.bootLoaderBaud;
    }
    qCInfo(lcFirmware) << "sim: restarted" << (v.application ? "into the application" : "into the boot loader");
    // The network side restarts too.
    dropConnections_();
}

}  // namespace tempesta::sim::detail
