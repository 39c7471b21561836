// The look for a sound output before SDL's audio is started (both consoles
// that sound the speaker ask it), against a made-up runtime folder and
// device folder.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "consoles/audio/output_probe.h"

namespace {

struct ProbeCase {
    const char *what;
    const char *variable;  // set to "x", or null
    const char
        *file;  // created under the runtime folder ("run/...") or the device folder ("dev/...")
    bool reachable;
};

const ProbeCase probe_cases[] = {
    {"nothing at all", nullptr, nullptr, false},
    {"SDL's driver chosen by the user", "SDL_AUDIODRIVER", nullptr, true},
    {"a PulseAudio server named", "PULSE_SERVER", nullptr, true},
    {"a PulseAudio socket", nullptr, "run/pulse/native", true},
    {"a PipeWire socket", nullptr, "run/pipewire-0", true},
    {"a sound card", nullptr, "dev/controlC0", true},
    {"sequencer alone", nullptr, "dev/seq", false},
};

TEST(AudioOutputProbe, FindsAServerOrACard) {
    // Outside these, the machine running the test decides.
    const char *saved[] = {"SDL_AUDIODRIVER", "PULSE_SERVER", "XDG_RUNTIME_DIR"};
    std::string values[3];
    bool had[3];
    for (int i = 0; i < 3; ++i) {
        const char *v = std::getenv(saved[i]);
        had[i] = v != nullptr;
        values[i] = v ? v : "";
    }
    if (access("/run/pulse/native", F_OK) == 0)
        GTEST_SKIP() << "a system-wide PulseAudio runs here";
    for (const ProbeCase &c : probe_cases) {
        char pattern[] = "/tmp/audio-probe-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        const std::filesystem::path root = pattern;
        std::filesystem::create_directories(root / "run");
        std::filesystem::create_directories(root / "dev");
        if (c.file) {
            std::filesystem::create_directories((root / c.file).parent_path());
            std::ofstream(root / c.file) << "";
        }
        for (const char *name : saved) unsetenv(name);
        setenv("XDG_RUNTIME_DIR", (root / "run").c_str(), 1);
        if (c.variable) setenv(c.variable, "x", 1);
        EXPECT_EQ(audio::audio_output_reachable((root / "dev").c_str()), c.reachable) << c.what;
        std::filesystem::remove_all(root);
    }
    for (int i = 0; i < 3; ++i) {
        if (had[i])
            setenv(saved[i], values[i].c_str(), 1);
        else
            unsetenv(saved[i]);
    }
}

}  // namespace
