#include "catalogue/last_channel.h"

#include <QSettings>

namespace vistrelo::catalogue {

namespace {

const QString kAddressKey = QStringLiteral("Playback/LastChannelAddress");
const QString kNameKey = QStringLiteral("Playback/LastChannelName");

}  // namespace

std::optional<ChannelIdentity> readLastChannel()
{
    const QSettings settings(QStringLiteral("Vistrelo"), QStringLiteral("Vistrelo"));
    ChannelIdentity channel{settings.value(kAddressKey).toString(), settings.value(kNameKey).toString()};
    if (channel.address.isEmpty())
        return std::nullopt;
    return channel;
}

void writeLastChannel(const ChannelIdentity& channel)
{
    QSettings settings(QStringLiteral("Vistrelo"), QStringLiteral("Vistrelo"));
    // Unchanged, the file is left alone: zapping through the list writes only what moves.
    if (settings.value(kAddressKey).toString() == channel.address
        && settings.value(kNameKey).toString() == channel.name)
        return;
    settings.setValue(kAddressKey, channel.address);
    settings.setValue(kNameKey, channel.name);
}

bool resumeLastChannel()
{
    const QSettings settings(QStringLiteral("Vistrelo"), QStringLiteral("Vistrelo"));
    return settings.value(QStringLiteral("Playback/ResumeLastChannel"), false).toBool();
}

}  // namespace vistrelo::catalogue
