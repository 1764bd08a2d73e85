/*
 * Turns a StreamInformation into caption and value pairs in a fixed order, the same on every call,
 * which the dialog relies on to update rows by index. A value left empty by formatting is shown as
 * an en dash.
 */
#include "playback/stream_information.h"

namespace vistrelo::playback {

namespace {

const QString kUnknown = QStringLiteral("\u2013");

QString orUnknown(const QString& text)
{
    return text.isEmpty() ? kUnknown : text;
}

}  // namespace

QList<QPair<QString, QString>> streamInformationRows(const StreamInformation& info)
{
    QList<QPair<QString, QString>> rows;
    const auto add = [&rows](const char* caption, const QString& value) {
        rows.append({QString::fromLatin1(caption), orUnknown(value)});
    };
    add("Address", info.address);
    add("Container", info.container);
    add("Video codec", info.videoCodec);
    // Only when both sides are positive; 1920 and 1080 give "1920 × 1080".
    add("Resolution", info.width > 0 && info.height > 0
                          ? QStringLiteral("%1 \u00d7 %2").arg(info.width).arg(info.height) : QString());
    // Two decimals: 25 gives "25.00 fps".
    add("Frame rate", info.frameRate && *info.frameRate > 0
                          ? QStringLiteral("%1 fps").arg(*info.frameRate, 0, 'f', 2) : QString());
    add("Scan", info.interlaced ? (*info.interlaced ? QStringLiteral("Interlaced") : QStringLiteral("Progressive"))
                                : QString());
    add("Audio codec", info.audioCodec);
    add("Channels", info.channels > 0 ? QString::number(info.channels) : QString());
    add("Sample rate", info.sampleRate > 0 ? QStringLiteral("%1 Hz").arg(info.sampleRate) : QString());
    // Bits to whole kilobits, rounded: 2499600 b/s gives "2500 kbit/s".
    add("Bit rate", info.bitRate && *info.bitRate > 0
                        ? QStringLiteral("%1 kbit/s").arg(*info.bitRate / 1000, 0, 'f', 0) : QString());
    // A known zero shows "0" rather than the dash; only an absent value counts as unknown.
    add("Frames dropped", info.framesDropped ? QString::number(*info.framesDropped) : QString());
    // Likewise a zero cache shows "0.0 s".
    add("Cache", info.cacheSeconds ? QStringLiteral("%1 s").arg(*info.cacheSeconds, 0, 'f', 1) : QString());
    return rows;
}

}  // namespace vistrelo::playback
