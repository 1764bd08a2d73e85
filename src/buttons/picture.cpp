/*
 * Builds pictures from images, turning a null image into Kind::None. Files are read through
 * QImageReader and classed by the format the reader reports, not by their extension.
 */
#include "buttons/picture.h"

#include <QImageReader>

namespace vistrelo::buttons {

Picture::Picture(QImage image, Kind kind) : image_(std::move(image)), kind_(image_.isNull() ? Kind::None : kind) {}

Picture Picture::fromFile(const QString& path)
{
    QImageReader reader(path);
    const QByteArray format = reader.format().toLower();
    QImage image = reader.read();
    if (image.isNull())
        return {};
    const bool icon = format == "ico" || format == "cur";
    return Picture(std::move(image), icon ? Kind::Icon : Kind::Bitmap);
}

}  // namespace vistrelo::buttons
