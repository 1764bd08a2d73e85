#pragma once

#include <QImage>
#include <QMetaType>
#include <QString>

namespace vistrelo::buttons {

// A picture a button can show or wear as its outline: a bitmap (BMP, JPEG, GIF, PNG) whose
// pixels the button reads, or an icon or cursor drawn with its own transparency.
class Picture {
public:
    enum class Kind { None, Bitmap, Icon };

    Picture() = default;
    Picture(QImage image, Kind kind);

    // Reads a picture file; .ico and .cur files are icons, every other image a bitmap.
    // A file that cannot be read gives a null picture.
    static Picture fromFile(const QString& path);

    bool isNull() const { return kind_ == Kind::None || image_.isNull(); }
    bool isIcon() const { return !isNull() && kind_ == Kind::Icon; }
    Kind kind() const { return isNull() ? Kind::None : kind_; }
    const QImage& image() const { return image_; }
    int width() const { return image_.width(); }
    int height() const { return image_.height(); }

    friend bool operator==(const Picture& a, const Picture& b)
    {
        return a.kind() == b.kind() && a.image_ == b.image_;
    }

private:
    QImage image_;
    Kind kind_ = Kind::None;
};

}  // namespace vistrelo::buttons

Q_DECLARE_METATYPE(vistrelo::buttons::Picture)
