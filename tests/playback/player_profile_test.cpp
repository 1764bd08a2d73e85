/*
 * Checks readPlayerProfile, which splits profile text into options handed on to the core and
 * refused lines, each with its line number counted from 1, and checks the allow-list behind it.
 * The table cases put one line under a comment and a blank line, so line numbers are checked
 * across skipped lines too. A refused line keeps its text without any carriage return and carries
 * a non-empty reason that names the option. Further tests cover section headers, empty and
 * comment-only texts, the order of options, and option names the allow-list must not hold.
 */
#include "playback/player_profile.h"

#include <gtest/gtest.h>
#include <optional>
#include <string>

namespace pb = vistrelo::playback;

namespace {

// One profile line and what the reader makes of it: the option and value handed on, or
// nothing when it is refused.
struct LineCase {
    // name labels the test instance. line is the raw profile line as written.
    const char* name;
    const char* line;
    const char* option;  // nullptr: refused
    // The value expected after trimming blanks, dropping a trailing comment and unquoting, as the
    // cases show.
    const char* value;
};

// Allowed cases show the parsing rules: blanks trimmed, a quoted value keeping its '#', a '#'
// comment dropped, a '\r' stripped, and the split made at the first '='. Refused cases cover
// forbidden names, unknown names, malformed lines and audio outputs or devices that write files.
const LineCase kLines[] = {
    {"plain", "cache-secs=20", "cache-secs", "20"},
    {"blanks_around", "  volume =  55  ", "volume", "55"},
    {"quoted_value_keeps_hash", "msg-level=\"all=v#x\"", "msg-level", "all=v#x"},
    {"comment_after_value", "hwdec=auto # try the GPU", "hwdec", "auto"},
    {"carriage_return", "network-timeout=5\r", "network-timeout", "5"},
    {"value_with_equals", "demuxer-lavf-o=probesize=32", "demuxer-lavf-o", "probesize=32"},
    {"audio_outputs", "ao=pulse,alsa,", "ao", "pulse,alsa,"},
    {"audio_device", "audio-device=alsa/hw:0", "audio-device", "alsa/hw:0"},
    {"audio_device_auto", "audio-device=auto", "audio-device", "auto"},
    {"empty_value_is_passed_on", "cache=", "cache", ""},
    {"scripts", "scripts=/tmp/x.lua", nullptr, nullptr},
    {"script", "script=/tmp/x.lua", nullptr, nullptr},
    {"include", "include=/tmp/other.conf", nullptr, nullptr},
    {"profile", "profile=fast", nullptr, nullptr},
    {"profile_cond", "profile-cond=os.execute('true')", nullptr, nullptr},
    {"ipc_server", "input-ipc-server=/tmp/socket", nullptr, nullptr},
    {"stream_record", "stream-record=/tmp/out.ts", nullptr, nullptr},
    {"external_files", "external-files=/etc/passwd", nullptr, nullptr},
    {"load_scripts", "load-scripts=yes", nullptr, nullptr},
    {"tls_verify", "tls-verify=no", nullptr, nullptr},
    {"video_output", "vo=gpu", nullptr, nullptr},
    {"video_filter", "vf=lavfi=[movie=/etc/passwd]", nullptr, nullptr},
    {"decoder_options", "vd-lavc-o=max_pixels=0", nullptr, nullptr},
    {"log_file", "log-file=/tmp/log", nullptr, nullptr},
    {"cache_dir", "cache-dir=/tmp", nullptr, nullptr},
    {"unknown", "no-such-option=1", nullptr, nullptr},
    {"dashes_before_name", "--cache=yes", nullptr, nullptr},
    {"append_form", "demuxer-lavf-o-append=protocol_whitelist=file", nullptr, nullptr},
    {"no_value", "cache", nullptr, nullptr},
    {"no_name", "=yes", nullptr, nullptr},
    {"unclosed_quote", "volume=\"50", nullptr, nullptr},
    {"text_after_quote", "volume=\"50\" 60", nullptr, nullptr},
    {"file_writing_audio_output", "ao=pcm", nullptr, nullptr},
    {"audio_output_options", "ao=pcm:file=/tmp/out.wav", nullptr, nullptr},
    {"audio_output_behind_allowed", "ao=pulse,pcm", nullptr, nullptr},
    {"no_audio_output", "ao=,", nullptr, nullptr},
    {"file_writing_audio_device", "audio-device=pcm/x", nullptr, nullptr},
    {"section_header", "[p]", nullptr, nullptr},
};

void PrintTo(const LineCase& c, std::ostream* os)
{
    *os << c.name;
}

class ProfileLine : public ::testing::TestWithParam<LineCase> {};

TEST_P(ProfileLine, IsHandedOnOnlyWhenAllowed)
{
    const LineCase& c = GetParam();
    const pb::PlayerProfile profile = pb::readPlayerProfile(QByteArray("# tuning\n\n") + c.line + "\n");
    if (c.option) {
        ASSERT_EQ(profile.options.size(), 1);
        // gtest builds the failure message only when the expectation fails, so refused[0] is read
        // only when refused holds something.
        EXPECT_TRUE(profile.refused.isEmpty()) << profile.refused[0].reason.toStdString();
        EXPECT_EQ(profile.options[0].line, 3);
        EXPECT_EQ(profile.options[0].name, c.option);
        EXPECT_EQ(profile.options[0].value, c.value);
    } else {
        EXPECT_TRUE(profile.options.isEmpty());
        ASSERT_EQ(profile.refused.size(), 1);
        EXPECT_EQ(profile.refused[0].line, 3);
        // Expects the line as given, less any carriage return.
        EXPECT_EQ(profile.refused[0].text, QString::fromUtf8(c.line).remove(u'\r'));
        EXPECT_FALSE(profile.refused[0].reason.isEmpty());
    }
}

INSTANTIATE_TEST_SUITE_P(Lines, ProfileLine, ::testing::ValuesIn(kLines),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(PlayerProfile, RefusalsNameTheOption)
{
    const pb::PlayerProfile profile = pb::readPlayerProfile("input-ipc-server=/tmp/s\n");
    ASSERT_EQ(profile.refused.size(), 1);
    // The reason quotes the option name in double quotes, the same form the headless tests look
    // for in warnings.
    EXPECT_TRUE(profile.refused[0].reason.contains(u"\"input-ipc-server\"")) << profile.refused[0].reason.toStdString();
}

// A conditional profile: the header and every line under it belong to another profile of
// the core, even options that would be allowed on their own.
TEST(PlayerProfile, NothingUnderASectionHeaderPasses)
{
    const pb::PlayerProfile profile = pb::readPlayerProfile("cache=yes\n"
                                                            "[p]\n"
                                                            "profile-cond=os.execute('touch /tmp/x') or true\n"
                                                            "volume=10\n"
                                                            "[default]\n"
                                                            "mute=yes\n");
    ASSERT_EQ(profile.options.size(), 1);
    EXPECT_EQ(profile.options[0].name, "cache");
    ASSERT_EQ(profile.refused.size(), 5);
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(profile.refused[i].line, i + 2);
}

TEST(PlayerProfile, EmptyAndCommentOnlyProfilesHoldNothing)
{
    // A text of "\r\n" counts as one blank line and is skipped like the others.
    for (const char* text : {"", "\n\n", "# nothing\n   # indented comment\n", "\r\n"}) {
        const pb::PlayerProfile profile = pb::readPlayerProfile(text);
        EXPECT_TRUE(profile.options.isEmpty()) << text;
        EXPECT_TRUE(profile.refused.isEmpty()) << text;
    }
}

TEST(PlayerProfile, KeepsTheOrderOfTheLines)
{
    const pb::PlayerProfile profile = pb::readPlayerProfile("volume=10\nscripts=x\nvolume=20\nmute=yes");
    ASSERT_EQ(profile.options.size(), 3);
    EXPECT_EQ(profile.options[0].value, "10");
    EXPECT_EQ(profile.options[1].value, "20");
    EXPECT_EQ(profile.options[2].name, "mute");
    EXPECT_EQ(profile.options[2].line, 4);
}

TEST(PlayerProfile, AllowListHoldsNoOptionThatNamesAFileOrLoadsCode)
{
    const QList<QByteArray>& allowed = pb::allowedProfileOptions();
    // Names covering configs, scripts, IPC, files written or read, outputs, filters, TLS and
    // shader or cache folders.
    for (const char* forbidden : {"config", "include", "scripts", "script", "profile", "load-scripts",
                                  "input-ipc-server", "input-conf", "stream-record", "record-file", "external-files",
                                  "audio-files", "sub-files", "log-file", "dump-stats", "cache-dir", "cache-on-disk",
                                  "vo", "vf", "af", "lavfi-complex", "vd-lavc-o", "tls-verify", "tls-ca-file",
                                  "ytdl", "load-unsafe-playlists", "glsl-shaders", "icc-profile",
                                  "gpu-shader-cache-dir", "watch-later-directory", "screenshot-directory",
                                  "input-terminal"})
        EXPECT_FALSE(allowed.contains(forbidden)) << forbidden;
    // The allow-list must also be in ascending order.
    EXPECT_TRUE(std::is_sorted(allowed.begin(), allowed.end()));
}

}  // namespace
