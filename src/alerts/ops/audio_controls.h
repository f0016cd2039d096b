#pragma once
// The toggle buttons that start something on the unit and stop it on the
// second press: the tone, playback and record buttons of the audio page and
// the audio and CG test panels. What was started is remembered here, so the
// stop always matches the start (the tone that plays, not the list's current
// selection), the interlocks between tone, playback and record hold, and
// closing the window or switching site can stop whatever still runs.
#include "alerts/ops/alert_ops.h"

#include <QString>
#include <optional>

namespace tempesta::alerts {

class AudioControls {
public:
    enum class Toggle { Tone, Playback, Record, AudioTest, CgTest };

    bool running(Toggle t) const { return state(t).on; }
    // The tone that plays, if any.
    std::optional<Tone> toneRunning() const;
    // The button's caption: "STOP" (or "Stop Test") while it runs.
    QString caption(Toggle t) const;
    // While playback runs "Record" is disabled and the other way round; while
    // the tone plays both are disabled.
    bool enabled(Toggle t) const;
    bool anyRunning() const;

    // A press: starts when released, stops when running. Returns whether the
    // button is pressed afterwards. A failed start leaves it released; a
    // failed stop leaves it pressed, so the operator can stop again.
    bool press(Toggle t, link::DeviceLink& link, const QString& password, const ControlValues& values);
    // Stops `t` when it runs (a test panel closing).
    void stop(Toggle t, link::DeviceLink& link, const QString& password, const ControlValues& values);
    // Stops whatever runs (the window closing, another site chosen). The
    // buttons are released whatever the unit answers: the link is going away.
    void stopAll(link::DeviceLink& link, const QString& password, const ControlValues& values);

private:
    struct Running {
        bool on = false;
        Tone tone = Tone::Att853;  // the tone started
        bool switchedOn = false;   // the start turned the audio switches on
    };
    static constexpr int kToggles = 5;
    Running& state(Toggle t) { return running_[int(t)]; }
    const Running& state(Toggle t) const { return running_[int(t)]; }
    bool start(Toggle t, link::DeviceLink& link, const QString& password, const ControlValues& values);
    bool stopRunning(Toggle t, link::DeviceLink& link, const QString& password, const ControlValues& values);

    Running running_[kToggles];
};

}  // namespace tempesta::alerts
