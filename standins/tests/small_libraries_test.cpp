// Tamsic.dll, Tresk.dll and Velunor.dll stand-ins through their exports.
#include "library_fixture.h"

#include "ChannelSwitch.h"
#include "FileAccessHook.h"
#include "MixerControl.h"

#include <gtest/gtest.h>

#include <mmsystem.h>

using namespace standin_test;

namespace {

// Three small libraries are called through their ordinals and checked by what comes back. Tamsic
// and Tresk keep state between calls, so their tests set a known state first and leave a plain one
// behind. Velunor acts on the sound mixer of the machine, so its test asks Windows whether there
// is one and expects success or refusal accordingly. The muting is read back through the Windows
// mixer functions in speakersMuted, not through the library itself.
TEST(Tamsic, ResolvesRequestsOnlyWhileInstalled) {
    auto install = ordinal<void (*)()>("Tamsic.dll", 1);
    auto remove = ordinal<void (*)()>("Tamsic.dll", 2);
    auto resolve = ordinal<int32_t (*)(const char*, char*, uint32_t)>("Tamsic.dll", 3);
    char out[64] = "untouched";
    // The library stays loaded for the whole program, so an earlier install could still be in
    // force.
    remove();
    EXPECT_EQ(resolve("get?id=1&path=C:\\a.avi&u=2", out, sizeof out), 0);
    install();
    // The path is the text between "path=" and the next "&".
    EXPECT_EQ(resolve("get?id=1&path=C:\\a.avi&u=2", out, sizeof out), 1);
    EXPECT_STREQ(out, "C:\\a.avi");
    // A plain path is no request, so it gives 0 even while installed.
    EXPECT_EQ(resolve("C:\\plain.avi", out, sizeof out), 0);
    // The path has 8 characters and a terminator, 9 bytes in all, so a buffer of 4 must be
    // refused.
    EXPECT_EQ(resolve("get?id=1&path=C:\\a.avi&u=2", out, 4), 0) << "no room for the path";
    remove();
}

TEST(Tresk, KeepsTheModeForTheEngine) {
    auto set = ordinal<void (*)(int32_t)>("Tresk.dll", 1);
    auto get = ordinal<int32_t (*)()>("Tresk.dll", 3);
    // 7 is no named mode but must come back unchanged. Stereo comes last so that the library is
    // left in that mode. The casts give the list one element type, which the loop needs.
    for (int32_t mode : {int32_t(CHANNEL_LEFT), int32_t(CHANNEL_RIGHT), int32_t(CHANNEL_MIXED), 7,
                         int32_t(CHANNEL_STEREO)}) {
        set(mode);
        EXPECT_EQ(get(), mode);
    }
}

// False also covers the cases where no mixer opens or the line has no mute control, so only true
// proves something.
bool speakersMuted() {
    HMIXER mixer;
    if (mixerOpen(&mixer, 0, 0, 0, MIXER_OBJECTF_MIXER) != MMSYSERR_NOERROR) {
        return false;
    }
    MIXERLINEA line{};
    line.cbStruct = sizeof line;
    // Destination 0 is the first output line; the flag in the next call makes Windows look it up
    // by this number.
    line.dwDestination = 0;
    mixerGetLineInfoA(reinterpret_cast<HMIXEROBJ>(mixer), &line, MIXER_GETLINEINFOF_DESTINATION);
    MIXERCONTROLA controls[8]{};
    MIXERLINECONTROLSA query{sizeof query,   line.dwLineID,         {0},
                             line.cControls, sizeof(MIXERCONTROLA), controls};
    mixerGetLineControlsA(reinterpret_cast<HMIXEROBJ>(mixer), &query, MIXER_GETLINECONTROLSF_ALL);
    MIXERCONTROLDETAILS_BOOLEAN value{0};
    for (DWORD i = 0; i < line.cControls && i < 8; ++i) {
        if (controls[i].dwControlType == MIXERCONTROL_CONTROLTYPE_MUTE) {
            // One channel in the request means a single value that stands for the whole line.
            MIXERCONTROLDETAILS details{
                sizeof details, controls[i].dwControlID, 1, {nullptr}, sizeof value, &value};
            mixerGetControlDetailsA(reinterpret_cast<HMIXEROBJ>(mixer), &details,
                                    MIXER_GETCONTROLDETAILSF_VALUE);
        }
    }
    mixerClose(mixer);
    return value.fValue != 0;
}

TEST(Velunor, WorksWhenTheSystemHasAMixerAndSaysNoOtherwise) {
    MixerControl* mixer = nullptr;
    ordinal<void (*)(MixerControl**)>("Velunor.dll", 1)(&mixer);
    // Asserted, because the calls below go through this pointer.
    ASSERT_NE(mixer, nullptr);
    const bool present = mixerGetNumDevs() > 0;
    EXPECT_EQ(mixer->init(nullptr), present ? 1 : 0);
    // Two different marks, so that an untouched value can be recognised.
    uint16_t first = 0xAAAA, second = 0xBBBB;
    const int32_t got = mixer->getVolume(0, MIXER_WAVE_OUT, &first, &second);
    if (present) {
        EXPECT_EQ(got, 1);
        EXPECT_NE(first, 0xAAAA) << "first value written";
        EXPECT_NE(second, 0xBBBB) << "second value written";
        EXPECT_EQ(mixer->setMute(0, MIXER_SPEAKERS, 1), 1);
        // Checked after each change, so a setMute that reports success without effect is caught
        // both ways.
        EXPECT_TRUE(speakersMuted());
        EXPECT_EQ(mixer->setMute(0, MIXER_SPEAKERS, 0), 1);
        EXPECT_FALSE(speakersMuted());
    } else {
        EXPECT_EQ(got, 0);
        EXPECT_EQ(first, 0xAAAA) << "nothing written without a mixer";
        EXPECT_EQ(mixer->setMute(0, MIXER_SPEAKERS, 1), 0);
    }
    ordinal<void (*)(MixerControl*)>("Velunor.dll", 2)(mixer);
}

} // namespace
