#pragma once

#include <QList>
#include <QPair>
#include <QString>
#include <optional>

namespace vistrelo::playback {

// What the core tells about the stream playing; absent values are unknown.
struct StreamInformation {
    QString address;  // without credentials
    QString container;
    QString videoCodec;
    int width = 0;
    int height = 0;
    std::optional<double> frameRate;
    std::optional<bool> interlaced;
    QString audioCodec;
    int channels = 0;
    int sampleRate = 0;
    std::optional<double> bitRate;  // bits per second, picture and sound
    std::optional<qint64> framesDropped;
    std::optional<double> cacheSeconds;
};

// The rows of the stream information dialog: caption, then value ("–" when unknown).
QList<QPair<QString, QString>> streamInformationRows(const StreamInformation& information);

}  // namespace vistrelo::playback
