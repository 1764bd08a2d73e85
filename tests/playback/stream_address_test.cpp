#include "playback/stream_address.h"

#include <gtest/gtest.h>

namespace pb = vistrelo::playback;

namespace {

struct AddressCase {
    const char* name;
    const char* address;
    const char* handedOver;  // nullptr: refused
    bool passesCheapCheck = false;  // refused, but only by the closer check
};

const AddressCase kCases[] = {
    {"http", "http://cdn.example/live/index.m3u8", "http://cdn.example/live/index.m3u8"},
    {"https_with_query_and_commas", "https://cdn.example/a,b,c.m3u8?token=x%2Fy&e=1",
     "https://cdn.example/a,b,c.m3u8?token=x%2Fy&e=1"},
    {"loopback_port", "http://127.0.0.1:8600/ts/1.ts", "http://127.0.0.1:8600/ts/1.ts"},
    {"ipv6_host", "http://[::1]:8600/ts/1.ts", "http://[::1]:8600/ts/1.ts"},
    {"user_info", "rtsp://user:pass@cam.example:554/stream", "rtsp://user:pass@cam.example:554/stream"},
    {"upper_case_scheme_lowered", "HTTP://cdn.example/Live.TS", "http://cdn.example/Live.TS"},
    {"mixed_case_scheme_lowered", "RtMp://media.example/app/key", "rtmp://media.example/app/key"},
    {"surrounding_blanks_dropped", "  http://cdn.example/a.ts\r\n", "http://cdn.example/a.ts"},
    {"rtsps", "rtsps://cam.example/s", "rtsps://cam.example/s"},
    {"rtmps", "rtmps://media.example/app", "rtmps://media.example/app"},
    {"mms", "mms://media.example/s", "mms://media.example/s"},
    {"mmsh", "mmsh://media.example/s", "mmsh://media.example/s"},
    {"srt", "srt://media.example:9000?mode=caller", "srt://media.example:9000?mode=caller"},
    {"udp_multicast", "udp://@239.0.0.1:1234", "udp://@239.0.0.1:1234"},
    {"udp_local_port", "udp://@:1234", "udp://@:1234"},
    {"rtp", "rtp://239.0.0.1:5004", "rtp://239.0.0.1:5004"},
    {"non_ascii_path", "http://cdn.example/ch\xc3\xa9.ts", "http://cdn.example/ch\xc3\xa9.ts"},

    {"empty", "", nullptr},
    {"blank", "   ", nullptr},
    {"plain_path", "/home/user/video.mkv", nullptr},
    {"relative_path", "uninit.dll", nullptr},
    {"file_url", "file:///etc/passwd", nullptr},
    {"file_url_upper", "FILE:///etc/passwd", nullptr},
    {"edl", "edl://%10%/etc/passwd", nullptr},
    {"av_lavfi", "av://lavfi:testsrc", nullptr},
    {"lavf_prefix", "lavf://http://cdn.example/a.ts", nullptr},
    {"ffmpeg_prefix", "ffmpeg://http://cdn.example/a.ts", nullptr},
    {"memory", "memory://payload", nullptr},
    {"ytdl", "ytdl://search", nullptr},
    {"fd", "fd://0", nullptr},
    {"appending", "appending:///tmp/a.ts", nullptr},
    {"data", "data:text/plain,hello", nullptr},
    {"command_text", "; run rm -rf ~", nullptr},
    {"http_without_slashes", "http:/etc/passwd", nullptr},
    {"http_without_host", "http:///etc/passwd", nullptr},
    {"scheme_only", "http://", nullptr},
    {"space_inside", "http://cdn.example/a b.ts", nullptr},
    {"newline_inside", "http://cdn.example/a.ts\nfile:///etc/passwd", nullptr},
    {"tab_inside", "http://cdn.example/a\t.ts", nullptr},
    {"delete_char_inside", "http://cdn.example/a\x7f.ts", nullptr},
    {"bad_port", "http://cdn.example:99999/a.ts", nullptr, true},
    {"scheme_prefix_lookalike", "httpx://cdn.example/a.ts", nullptr},
    {"smb", "smb://server/share/a.ts", nullptr},
    {"dvb", "dvb://channel", nullptr},
};

class StreamAddress : public ::testing::TestWithParam<AddressCase> {};

TEST_P(StreamAddress, OnlyWellFormedNetworkAddressesPass)
{
    const AddressCase& c = GetParam();
    const std::optional<QByteArray> handed = pb::playableStreamAddress(QString::fromUtf8(c.address));
    if (c.handedOver) {
        ASSERT_TRUE(handed.has_value());
        EXPECT_EQ(*handed, QByteArray(c.handedOver));
    } else {
        EXPECT_FALSE(handed.has_value()) << handed->constData();
    }
    // The playlist conversion's cheap check lists as unplayable what the player refuses.
    EXPECT_EQ(pb::mayBePlayable(QString::fromUtf8(c.address).trimmed()), c.handedOver || c.passesCheapCheck);
}

INSTANTIATE_TEST_SUITE_P(Cases, StreamAddress, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
