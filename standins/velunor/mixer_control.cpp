// Velunor.dll stand-in: the mixer control over the Windows mixer API.
//
// A line is found by its component type: asked for directly, then among the destinations and
// their sources, since not every driver answers the direct query (Wine answers it with an empty
// line). Controls are found in the list of all the line's controls for the same reason. When the
// wave-output source has no volume that can be read (Wine's source controls report success and
// write nothing), the wave-output volume is that of the speakers, which the wave output plays
// through. Mixer 0 stays open from init to destroy; no callback window is given, so the mixer
// sends the plug-in's window nothing.
#include "MixerControl.h"

#include <windows.h>
#include <mmsystem.h>

#include <new>
#include <vector>

namespace {

class MixerHandle {
  public:
    explicit MixerHandle(UINT id) {
        if (mixerOpen(&handle_, id, 0, 0, MIXER_OBJECTF_MIXER) != MMSYSERR_NOERROR) {
            handle_ = nullptr;
        }
    }
    ~MixerHandle() {
        if (handle_ != nullptr) {
            mixerClose(handle_);
        }
    }
    MixerHandle(const MixerHandle&) = delete;
    MixerHandle& operator=(const MixerHandle&) = delete;
    HMIXER get() const { return handle_; }
    HMIXEROBJ object() const { return reinterpret_cast<HMIXEROBJ>(handle_); }

  private:
    HMIXER handle_ = nullptr;
};

bool findLine(HMIXEROBJ mixer, DWORD componentType, MIXERLINEA& line) {
    line = MIXERLINEA{};
    line.cbStruct = sizeof line;
    line.dwComponentType = componentType;
    // Wine answers this query with success and an empty line: trust only a line of the type
    // asked for that has controls.
    if (mixerGetLineInfoA(mixer, &line, MIXER_GETLINEINFOF_COMPONENTTYPE) == MMSYSERR_NOERROR &&
        line.dwComponentType == componentType && line.cControls > 0) {
        return true;
    }
    MIXERCAPSA caps{};
    if (mixerGetDevCapsA(reinterpret_cast<UINT_PTR>(mixer), &caps, sizeof caps) !=
        MMSYSERR_NOERROR) {
        return false;
    }
    for (DWORD d = 0; d < caps.cDestinations; ++d) {
        MIXERLINEA destination{};
        destination.cbStruct = sizeof destination;
        destination.dwDestination = d;
        if (mixerGetLineInfoA(mixer, &destination, MIXER_GETLINEINFOF_DESTINATION) !=
            MMSYSERR_NOERROR) {
            continue;
        }
        if (destination.dwComponentType == componentType && destination.cControls > 0) {
            line = destination;
            return true;
        }
        for (DWORD s = 0; s < destination.cConnections; ++s) {
            line = MIXERLINEA{};
            line.cbStruct = sizeof line;
            line.dwDestination = d;
            line.dwSource = s;
            if (mixerGetLineInfoA(mixer, &line, MIXER_GETLINEINFOF_SOURCE) == MMSYSERR_NOERROR &&
                line.dwComponentType == componentType && line.cControls > 0) {
                return true;
            }
        }
    }
    return false;
}

// All of the line's controls, then the first of the type: Wine's one-by-type query leaves the
// control unfilled.
bool findControl(HMIXEROBJ mixer, const MIXERLINEA& line, DWORD controlType,
                 MIXERCONTROLA& control) {
    std::vector<MIXERCONTROLA> controls(line.cControls);
    for (MIXERCONTROLA& c : controls) {
        c.cbStruct = sizeof c;
    }
    MIXERLINECONTROLSA query{};
    query.cbStruct = sizeof query;
    query.dwLineID = line.dwLineID;
    query.cControls = line.cControls;
    query.cbmxctrl = sizeof(MIXERCONTROLA);
    query.pamxctrl = controls.data();
    if (controls.empty() ||
        mixerGetLineControlsA(mixer, &query, MIXER_GETLINECONTROLSF_ALL) != MMSYSERR_NOERROR) {
        return false;
    }
    for (const MIXERCONTROLA& c : controls) {
        if (c.dwControlType == controlType) {
            control = c;
            return true;
        }
    }
    return false;
}

class Mixer final : public MixerControl {
  public:
    ~Mixer() {
        if (mixer_ != nullptr) {
            mixerClose(mixer_);
        }
    }

    int32_t CLOSED_THISCALL init(HWND) override {
        try {
            if (mixer_ == nullptr &&
                (mixerGetNumDevs() == 0 ||
                 mixerOpen(&mixer_, 0, 0, 0, MIXER_OBJECTF_MIXER) != MMSYSERR_NOERROR)) {
                mixer_ = nullptr;
            }
            return mixer_ != nullptr ? 1 : 0;
        } catch (...) {
            return 0;
        }
    }

    int32_t CLOSED_THISCALL getVolume(int32_t mixerNumber, int32_t componentType, uint16_t* first,
                                      uint16_t* second) override {
        try {
            return withMixer(mixerNumber, [&](HMIXEROBJ mixer) {
                return readVolume(mixer, DWORD(componentType), first, second);
            });
        } catch (...) {
            return 0;
        }
    }

    int32_t CLOSED_THISCALL setMute(int32_t mixerNumber, int32_t componentType,
                                    int32_t on) override {
        try {
            return withMixer(mixerNumber, [&](HMIXEROBJ mixer) {
                return writeMute(mixer, DWORD(componentType), on != 0);
            });
        } catch (...) {
            return 0;
        }
    }

  private:
    // Mixer 0 is the one opened by init; others are opened for the one call.
    template <typename Operation> int32_t withMixer(int32_t number, Operation operation) {
        if (number == 0) {
            return mixer_ != nullptr ? operation(reinterpret_cast<HMIXEROBJ>(mixer_)) : 0;
        }
        MixerHandle other{UINT(number)};
        return other.get() != nullptr ? operation(other.object()) : 0;
    }

    static int32_t readVolume(HMIXEROBJ mixer, DWORD componentType, uint16_t* first,
                              uint16_t* second) {
        MIXERLINEA line;
        if (findLine(mixer, componentType, line) && readLineVolume(mixer, line, first, second)) {
            return 1;
        }
        return componentType == MIXERLINE_COMPONENTTYPE_SRC_WAVEOUT &&
                       findLine(mixer, MIXERLINE_COMPONENTTYPE_DST_SPEAKERS, line) &&
                       readLineVolume(mixer, line, first, second)
                   ? 1
                   : 0;
    }

    static bool readLineVolume(HMIXEROBJ mixer, const MIXERLINEA& line, uint16_t* first,
                               uint16_t* second) {
        MIXERCONTROLA control;
        if (!findControl(mixer, line, MIXERCONTROL_CONTROLTYPE_VOLUME, control)) {
            return false;
        }
        const DWORD channels =
            (control.fdwControl & MIXERCONTROL_CONTROLF_UNIFORM) || line.cChannels == 0
                ? 1
                : line.cChannels;
        // A value no volume has: Wine reports success for source lines without writing anything.
        const DWORD unwritten = 0xFFFFFFFFu;
        std::vector<MIXERCONTROLDETAILS_UNSIGNED> values(channels,
                                                         MIXERCONTROLDETAILS_UNSIGNED{unwritten});
        MIXERCONTROLDETAILS details{};
        details.cbStruct = sizeof details;
        details.dwControlID = control.dwControlID;
        details.cChannels = channels;
        details.cbDetails = sizeof(MIXERCONTROLDETAILS_UNSIGNED);
        details.paDetails = values.data();
        if (mixerGetControlDetailsA(mixer, &details, MIXER_GETCONTROLDETAILSF_VALUE) !=
                MMSYSERR_NOERROR ||
            values[0].dwValue == unwritten) {
            return false;
        }
        // One value (mono or uniform) fills both.
        const DWORD right =
            channels > 1 && values[1].dwValue != unwritten ? values[1].dwValue : values[0].dwValue;
        if (first != nullptr) {
            *first = uint16_t(values[0].dwValue);
        }
        if (second != nullptr) {
            *second = uint16_t(right);
        }
        return true;
    }

    static int32_t writeMute(HMIXEROBJ mixer, DWORD componentType, bool on) {
        MIXERLINEA line;
        MIXERCONTROLA control;
        if (!findLine(mixer, componentType, line) ||
            !findControl(mixer, line, MIXERCONTROL_CONTROLTYPE_MUTE, control)) {
            return 0;
        }
        MIXERCONTROLDETAILS_BOOLEAN value{on ? 1L : 0L};
        MIXERCONTROLDETAILS details{};
        details.cbStruct = sizeof details;
        details.dwControlID = control.dwControlID;
        details.cChannels = 1; // every channel alike
        details.cbDetails = sizeof value;
        details.paDetails = &value;
        return mixerSetControlDetails(mixer, &details, MIXER_SETCONTROLDETAILSF_VALUE) ==
                       MMSYSERR_NOERROR
                   ? 1
                   : 0;
    }

    HMIXER mixer_ = nullptr;
};

} // namespace

extern "C" {

void CLOSED_EXPORT_CALL createMixer(MixerControl** out) {
    if (out != nullptr) {
        *out = new (std::nothrow) Mixer;
    }
}

void CLOSED_EXPORT_CALL destroyMixer(MixerControl* mixer) {
    delete static_cast<Mixer*>(mixer);
}

} // extern "C"
