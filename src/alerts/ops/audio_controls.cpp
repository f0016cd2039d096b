/*
 * Turns presses of the toggle buttons into operation rows run on the unit, and keeps for each
 * toggle whether it runs and what its start used. A press takes the stop path when the toggle
 * runs, otherwise it passes the interlock check and takes the start path. Both paths hand rows to
 * RunOperation and update the toggle's record from the outcome. Captions and enabling are worked
 * out from the same record, so they need no update of their own.
 */
#include "alerts/ops/audio_controls.h"

namespace tempesta::alerts {

namespace {

using Toggle = AudioControls::Toggle;

const char* BaseCaption(Toggle t)
{
    switch (t) {
    case Toggle::Tone:
        return "Play Tone";
    case Toggle::Playback:
        return "Playback";
    case Toggle::Record:
        return "Record";
    case Toggle::AudioTest:
        return "Test Audio";
    case Toggle::CgTest:
        return "Test CG";
    }
    return "";
}

}  // namespace

std::optional<Tone> AudioControls::toneRunning() const
{
    const Running& r = state(Toggle::Tone);
    // The stored tone outlives a failed start, so `on` decides whether it means anything.
    return r.on ? std::optional<Tone>(r.tone) : std::nullopt;
}

QString AudioControls::caption(Toggle t) const
{
    if (!running(t))
        return QString::fromLatin1(BaseCaption(t));
    return t == Toggle::AudioTest || t == Toggle::CgTest ? QStringLiteral("Stop Test") : QStringLiteral("STOP");
}

bool AudioControls::enabled(Toggle t) const
{
    // Tone and the two tests fall to the default and are held back by nothing. press() asks this
    // only before a start, so a running toggle can be stopped whatever this returns.
    switch (t) {
    case Toggle::Playback:
        return !running(Toggle::Tone) && !running(Toggle::Record);
    case Toggle::Record:
        return !running(Toggle::Tone) && !running(Toggle::Playback);
    default:
        return true;
    }
}

bool AudioControls::anyRunning() const
{
    for (const Running& r : running_)
        if (r.on)
            return true;
    return false;
}

bool AudioControls::press(Toggle t, link::DeviceLink& link, const QString& password, const ControlValues& values)
{
    // stopRunning() tells whether the stop worked, while press() tells whether the button stays
    // down, hence the negation: a failed stop gives false and returns true.
    if (running(t))
        return !stopRunning(t, link, password, values);
    if (!enabled(t))
        return false;
    return start(t, link, password, values);
}

void AudioControls::stop(Toggle t, link::DeviceLink& link, const QString& password, const ControlValues& values)
{
    if (running(t))
        stopRunning(t, link, password, values);
}

void AudioControls::stopAll(link::DeviceLink& link, const QString& password, const ControlValues& values)
{
    // The index is cast to Toggle, so kToggles must equal the number of enumerators and these must
    // stay consecutive from 0.
    for (int i = 0; i < kToggles; ++i) {
        const auto t = Toggle(i);
        if (running(t))
            stopRunning(t, link, password, values);
        // stopRunning() leaves the toggle on when the stop fails, so it is released here by force.
        state(t).on = false;
    }
}

bool AudioControls::start(Toggle t, link::DeviceLink& link, const QString& password, const ControlValues& values)
{
    Running& r = state(t);
    bool ok = false;
    switch (t) {
    case Toggle::Tone:
        ok = RunOperation(link, password, ToneStartRow(values.tone), values).ok;
        r.tone = values.tone;
        r.switchedOn = values.sendSwitches;
        break;
    case Toggle::Playback:
        ok = RunOperation(link, password, ops::kPlaybackStart, values).ok;
        r.switchedOn = values.playbackSwitches;
        break;
    case Toggle::Record: {
        const AlertOperation* rows[] = {&ops::kRecordArm, &ops::kRecordStart};
        // Step 0 is the arming and step 1 the start. When step 0 fails, nothing was armed and no
        // release is needed.
        const OperationOutcome out = RunOperation(link, password, rows, values);
        ok = out.ok;
        // The unit was armed but did not start: release the arming, so the
        // button and the unit agree that nothing records.
        if (!ok && out.failedStep == 1)
            RunOperation(link, password, ops::kRecordStop, values);
        break;
    }
    case Toggle::AudioTest:
        ok = RunOperation(link, password, ops::kAudioTestStart, values).ok;
        break;
    case Toggle::CgTest:
        ok = RunOperation(link, password, ops::kCgTestStart, values).ok;
        break;
    }
    r.on = ok;
    return ok;
}

bool AudioControls::stopRunning(Toggle t, link::DeviceLink& link, const QString& password, const ControlValues& values)
{
    Running& r = state(t);
    ControlValues v = values;
    // Switches the start turned on go off again even if the box was cleared since.
    v.sendSwitches = values.sendSwitches || r.switchedOn;
    // Both boxes are set because the row decides which one it consults. The change is made on a
    // copy, so the caller's values stay as they are.
    v.playbackSwitches = values.playbackSwitches || r.switchedOn;
    const AlertOperation* row = nullptr;
    switch (t) {
    case Toggle::Tone:
        // With Att853 started and the list since moved to Fsk1562, r.tone still picks the stop row
        // of Att853.
        row = &ToneStopRow(r.tone);
        break;
    case Toggle::Playback:
        row = &ops::kPlaybackStop;
        break;
    case Toggle::Record:
        row = &ops::kRecordStop;
        break;
    case Toggle::AudioTest:
        row = &ops::kAudioTestStop;
        break;
    case Toggle::CgTest:
        row = &ops::kCgTestStop;
        break;
    }
    const bool ok = RunOperation(link, password, *row, v).ok;
    // Only a successful stop wipes the record. After a failure the tone and the switch flag
    // remain, so the next attempt sends the same stop.
    if (ok)
        r = Running{};
    return ok;
}

}  // namespace tempesta::alerts
