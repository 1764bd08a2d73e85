#include "playback/player_profile.h"

#include <algorithm>

namespace vistrelo::playback {
namespace {

// Options that only tune how streams are buffered, opened, decoded, drawn and heard. None
// of them names a file, a script, a socket or another profile, and none loads code. Kept
// out on purpose: `vo` (we draw the picture), `vf`/`af`/`lavfi-complex` (filters can open
// files), `vd-lavc-o` (it would lift the decoder's picture size limit), `tls-*`, `cache-dir`
// and every other option that takes a path.
const char* const kAllowed[] = {
    // cache
    "cache", "cache-pause", "cache-pause-initial", "cache-pause-wait", "cache-secs", "demuxer-cache-wait",
    "demuxer-donate-buffer", "demuxer-max-back-bytes", "demuxer-max-bytes", "demuxer-readahead-secs",
    "demuxer-seekable-cache", "stream-buffer-size",
    // demuxer (the core still limits what a stream may open itself to network protocols)
    "demuxer-lavf-allow-mimetype", "demuxer-lavf-analyzeduration", "demuxer-lavf-buffersize", "demuxer-lavf-hacks",
    "demuxer-lavf-linearize-timestamps", "demuxer-lavf-o", "demuxer-lavf-probe-info", "demuxer-lavf-probescore",
    "demuxer-lavf-probesize", "demuxer-termination-timeout", "demuxer-thread", "hls-bitrate",
    // network
    "network-timeout",
    // picture
    "brightness", "contrast", "correct-downscaling", "cscale", "deband", "deband-grain", "deband-iterations",
    "deband-range", "deband-threshold", "deinterlace", "dither", "dither-depth", "dscale", "fbo-format",
    "framedrop", "gamma", "gpu-dumb-mode", "hdr-compute-peak", "hue", "interpolation", "interpolation-threshold",
    "keepaspect", "linear-downscaling", "opengl-pbo", "saturation", "scale", "sharpen", "sigmoid-upscaling",
    "tone-mapping", "tscale", "video-align-x", "video-align-y", "video-aspect-override", "video-latency-hacks",
    "video-output-levels", "video-pan-x", "video-pan-y", "video-rotate", "video-sync",
    "video-sync-max-audio-change", "video-sync-max-video-change", "video-timing-offset", "video-unscaled",
    "video-zoom",
    // decoding
    "gpu-hwdec-interop", "hwdec", "hwdec-codecs", "hwdec-extra-frames", "hwdec-image-format",
    "vd-lavc-check-hw-profile", "vd-lavc-dr", "vd-lavc-fast", "vd-lavc-film-grain", "vd-lavc-framedrop",
    "vd-lavc-skipframe", "vd-lavc-skipidct", "vd-lavc-skiploopfilter", "vd-lavc-software-fallback",
    "vd-lavc-threads", "vd-queue-enable", "vd-queue-max-bytes", "vd-queue-max-samples", "vd-queue-max-secs",
    // audio (outputs checked by name, see below)
    "ao", "audio-buffer", "audio-channels", "audio-client-name", "audio-delay", "audio-device", "audio-exclusive",
    "audio-fallback-to-null", "audio-format", "audio-normalize-downmix", "audio-pitch-correction",
    "audio-samplerate", "audio-spdif", "audio-stream-silence", "audio-wait-open", "gapless-audio", "mute",
    "volume", "volume-max",
    // the core's log on the terminal, for finding out why a stream does not play
    "msg-level", "terminal",
};

// Audio outputs that play to a sound system; the others (pcm, for one) write files.
const char* const kAudioOutputs[] = {"alsa", "jack", "null", "openal", "pipewire", "pulse", "sdl"};

QList<QByteArray> sortedList(const char* const* first, const char* const* last)
{
    QList<QByteArray> list(first, last);
    std::sort(list.begin(), list.end());
    return list;
}

bool isAudioOutput(const QByteArray& name)
{
    const QList<QByteArray>& outputs = allowedAudioOutputs();
    return std::binary_search(outputs.begin(), outputs.end(), name);
}

// `ao` is a list of output names tried in turn ("pulse,alsa,"); options after a ":" are
// refused, since some outputs take a file name there.
bool acceptableAudioOutputs(const QByteArray& value)
{
    const QList<QByteArray> names = value.split(',');
    const bool allKnown = std::all_of(names.begin(), names.end(),
                                      [](const QByteArray& name) { return name.isEmpty() || isAudioOutput(name); });
    return allKnown && std::any_of(names.begin(), names.end(), [](const QByteArray& n) { return !n.isEmpty(); });
}

// "auto", or "<output>/<device>" of an allowed output.
bool acceptableAudioDevice(const QByteArray& value)
{
    if (value == "auto")
        return true;
    const qsizetype slash = value.indexOf('/');
    return slash > 0 && isAudioOutput(value.left(slash));
}

struct Value {
    QByteArray text;
    bool ok = true;
};

// The value after "=": blanks around it dropped, a comment after it cut off, one pair of
// double quotes removed.
Value valueOf(QByteArray rest)
{
    rest = rest.trimmed();
    if (rest.startsWith('"')) {
        const qsizetype close = rest.indexOf('"', 1);
        if (close < 0)
            return {{}, false};
        const QByteArray after = rest.mid(close + 1).trimmed();
        if (!after.isEmpty() && !after.startsWith('#'))
            return {{}, false};
        return {rest.mid(1, close - 1), true};
    }
    const qsizetype comment = rest.indexOf('#');
    if (comment >= 0)
        rest = rest.left(comment).trimmed();
    return {rest, true};
}

}  // namespace

const QList<QByteArray>& allowedProfileOptions()
{
    static const QList<QByteArray> list = sortedList(std::begin(kAllowed), std::end(kAllowed));
    return list;
}

const QList<QByteArray>& allowedAudioOutputs()
{
    static const QList<QByteArray> list = sortedList(std::begin(kAudioOutputs), std::end(kAudioOutputs));
    return list;
}

PlayerProfile readPlayerProfile(const QByteArray& text)
{
    PlayerProfile profile;
    const QList<QByteArray> lines = text.split('\n');
    QByteArray section;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        QByteArray raw = lines[i];
        if (raw.endsWith('\r'))
            raw.chop(1);
        const QByteArray line = raw.trimmed();
        const int number = static_cast<int>(i + 1);
        auto refuse = [&](const QString& reason) {
            profile.refused.append({number, QString::fromUtf8(raw), reason});
        };
        if (line.isEmpty() || line.startsWith('#'))
            continue;
        if (line.startsWith('[')) {
            section = line;
            refuse(QStringLiteral("profile sections are not read"));
            continue;
        }
        if (!section.isEmpty()) {
            refuse(QStringLiteral("belongs to the section %1").arg(QString::fromUtf8(section)));
            continue;
        }
        const qsizetype equals = line.indexOf('=');
        if (equals < 0) {
            refuse(QStringLiteral("not of the form option=value"));
            continue;
        }
        const QByteArray name = line.left(equals).trimmed();
        const QList<QByteArray>& allowed = allowedProfileOptions();
        if (name.isEmpty() || !std::binary_search(allowed.begin(), allowed.end(), name)) {
            refuse(QStringLiteral("option \"%1\" may not be set by the profile").arg(QString::fromUtf8(name)));
            continue;
        }
        const Value value = valueOf(line.mid(equals + 1));
        if (!value.ok) {
            refuse(QStringLiteral("the value of \"%1\" has an unclosed quote").arg(QString::fromUtf8(name)));
            continue;
        }
        if ((name == "ao" && !acceptableAudioOutputs(value.text))
            || (name == "audio-device" && !acceptableAudioDevice(value.text))) {
            refuse(QStringLiteral("\"%1\" may only name the audio outputs %2")
                       .arg(QString::fromUtf8(name), QString::fromUtf8(allowedAudioOutputs().join(", "))));
            continue;
        }
        profile.options.append({number, name, value.text});
    }
    return profile;
}

}  // namespace vistrelo::playback
