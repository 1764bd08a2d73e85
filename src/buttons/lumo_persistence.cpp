// A new button's defaults, and saving and restoring the button's properties.
#include "buttons/lumo_buttons_h.h"

using namespace vistrelo::buttons;

namespace {

// Defaults wrapped as QVariant so they can be passed as WriteProperties' default argument for
// cFore, cFHover and cGradient, the same colours ReadProperties falls back to for those keys.
const QVariant kFaceDefault = QVariant(Colour(kSystemButtonFace));
const QVariant kTextDefault = QVariant(Colour(kSystemButtonText));

// A saved enumeration outside its range takes the loading default: a hand-edited or
// damaged store must not select a style or shape that does not exist.
int readEnum(const PropertyBag& bag, const QString& key, int fallback, int low, int high)
{
    // toLong receives the fallback too, so a missing value and an out-of-range one both end as
    // `fallback`; e.g. a stored CapAlign of 5 with range 0..2 gives 2.
    const int value = toLong(bag.ReadProperty(key), fallback);
    return value >= low && value <= high ? value : fallback;
}

// A saved code; one that names none of its values takes `fallback`.
template <typename Code>
Code readCode(const PropertyBag& bag, const QString& key, Code fallback)
{
    // The fallback's own number is the default given to toLong, so a missing key yields
    // `fallback`, and a number that isKnown rejects also yields it; e.g. an unrecognised Shape
    // number becomes ButtonShape::Rectangle.
    const auto code = static_cast<Code>(toLong(bag.ReadProperty(key), codeNumber(fallback)));
    return isKnown(code) ? code : fallback;
}

Colour readColour(const PropertyBag& bag, const QString& key, Colour fallback)
{
    // Any number read becomes the Colour with no range check; only a missing or unconvertible
    // value takes `fallback`.
    return toLong(bag.ReadProperty(key), fallback);
}

// A stored QFont is returned as it is. A non-blank string is parsed onto a copy of `fallback`.
// Every other value returns `fallback` unchanged.
QFont readFont(const QVariant& value, const QFont& fallback)
{
    if (value.typeId() == QMetaType::QFont)
        return value.value<QFont>();
    QFont font = fallback;
    if (value.typeId() == QMetaType::QString && !value.toString().trimmed().isEmpty())
        font.fromString(value.toString());
    return font;
}

// Accepts a stored Picture or a non-empty string, which is loaded as a file path through
// Picture::fromFile. Anything else gives a null Picture, the same as no image.
Picture readPicture(const QVariant& value)
{
    if (value.metaType() == QMetaType::fromType<Picture>())
        return value.value<Picture>();
    if (value.typeId() == QMetaType::QString && !value.toString().isEmpty())
        return Picture::fromFile(value.toString());
    return {};
}

}  // namespace

Colour lumoButtons_H::formBackColor() const
{
    // A form's back colour is the button-face system colour, kept as such, unless the form
    // was given a colour of its own.
    const QWidget* form = parentWidget() ? parentWidget()->window() : nullptr;
    // isBrushSet separates a Window brush set on the form's palette from one it merely inherits,
    // so a form without a parent, or with an unset palette, reports kSystemButtonFace.
    if (form && form->palette().isBrushSet(QPalette::Active, QPalette::Window))
        return fromQColor(form->palette().color(QPalette::Window));
    return kSystemButtonFace;
}

void lumoButtons_H::InitProperties()
{
    container_ = parentWidget();
    caption_ = objectName();
    // 2 is also the CapAlign default used by ReadProperties and WriteProperties.
    captionAlign_ = 2;
    showFocusRect_ = true;
    imgSize_ = 16;
    hoverForeColor_ = kSystemButtonText;
    hoverBackColor_ = kSystemButtonFace;
    // The parent's font is inherited by the widget itself; nothing to copy.
    containerBackColor_ = containerColour();
    backColor_ = kSystemButtonFace;
    // Runs after backColor_ and the hover colours are assigned, because the face colours are
    // refreshed from those fields.
    refreshFaceColours();
    // Only these six keys are announced, not every field set above.
    for (const char* key : {"Caption", "CapAlign", "Focus", "cFHover", "cBHover", "Font"})
        notify(QString::fromLatin1(key));
}

void lumoButtons_H::ReadProperties(const PropertyBag& PropBag)
{
    const PropertyBag& bag = PropBag;
    container_ = parentWidget();
    containerBackColor_ = containerColour();
    // Holds back drawing while the setters below run, several of which call Redraw, so the button
    // is not drawn from a half-loaded state.
    DelayDrawing(true);

    // Stored raw here; setCaption at the end re-applies it so the access key and the caption
    // layout are derived once the picture and font are in place.
    caption_ = bag.ReadProperty(QStringLiteral("Caption"), QString()).toString();
    captionAlign_ = readEnum(bag, QStringLiteral("CapAlign"), 2, 0, 2);
    buttonStyle_ = readCode(bag, QStringLiteral("BackStyle"), ButtonStyle::Classic);
    buttonShape_ = readCode(bag, QStringLiteral("Shape"), ButtonShape::Rectangle);
    gradientMode_ = readEnum(bag, QStringLiteral("Gradient"), 0, 0, 4);
    gradientColor_ = readColour(bag, QStringLiteral("cGradient"), kSystemButtonFace);
    foreColor_ = readColour(bag, QStringLiteral("cFore"), kSystemButtonText);
    // Without a stored Font the widget keeps the font it inherits.
    if (bag.contains(QStringLiteral("Font")))
        setBaseFont(readFont(bag.ReadProperty(QStringLiteral("Font")), font()));
    showFocusRect_ = toBoolean(bag.ReadProperty(QStringLiteral("Focus")), true);
    mode_ = readCode(bag, QStringLiteral("Mode"), ButtonMode::Command);
    value_ = toBoolean(bag.ReadProperty(QStringLiteral("Value")), false);
    customClick_ = readCode(bag, QStringLiteral("CustomClick"), ClickMove::None);
    picture_ = readPicture(bag.ReadProperty(QStringLiteral("Image")));
    const int size = toLong(bag.ReadProperty(QStringLiteral("ImgSize")), 16);
    // Only 0, 16, 24, 32, 40 and 48 are kept; e.g. 20 or 56 become 16, and 40 stays 40.
    // PictureSize later turns 0 into 16.
    imgSize_ = short(size == 0 || (size >= 16 && size <= 48 && size % 8 == 0) ? size : 16);
    pictureAlign_ = readCode(bag, QStringLiteral("ImgAlign"), PicturePlace::Left);
    hoverForeColor_ = readColour(bag, QStringLiteral("cFHover"), kSystemButtonText);
    setBaseEnabled(toBoolean(bag.ReadProperty(QStringLiteral("Enabled")), true));
    // The fallback is the form's colour, so a button with no stored cBack matches its form.
    backColor_ = readColour(bag, QStringLiteral("cBack"), formBackColor());
    // Must follow the cBack read: the hover back colour defaults to the back colour just loaded,
    // which is also the default WriteProperties uses for cBHover.
    hoverBackColor_ = readColour(bag, QStringLiteral("cBHover"), backColor_);
    hoverColorLocks_ = toLong(bag.ReadProperty(QStringLiteral("LockHover")), 0);
    captionStyle_ = readCode(bag, QStringLiteral("CapStyle"), CaptionEffect::Flat);
    // setMouseIcon sets the pointer to 99 for a non-null icon. The stored mPointer read next then
    // decides, and applyMousePointer uses the icon only while the pointer is 99.
    setMouseIcon(readPicture(bag.ReadProperty(QStringLiteral("mIcon"))));
    setMousePointer(toLong(bag.ReadProperty(QStringLiteral("mPointer")), 0));

    refreshPictureFacts();
    refreshFaceColours();
    setCaption(caption_);
    // Joining the group while value_ is true unchecks the members already in it.
    if (mode_ == ButtonMode::OptionButton)
        OptionToggle(kJoinGroup);
    // Cleared directly rather than through DelayDrawing(false), which would also call Refresh.
    // ResizeHandling then runs with drawing allowed.
    drawingDelayed_ = false;
    ResizeHandling();
}

void lumoButtons_H::WriteProperties(PropertyBag& PropBag) const
{
    PropertyBag& bag = PropBag;
    bag.WriteProperty(QStringLiteral("Caption"), caption_, QString());
    bag.WriteProperty(QStringLiteral("CapAlign"), captionAlign_, 2);
    bag.WriteProperty(QStringLiteral("BackStyle"), codeNumber(buttonStyle_), 0);
    bag.WriteProperty(QStringLiteral("Shape"), codeNumber(buttonShape_), 0);
    bag.WriteProperty(QStringLiteral("Font"), font());
    bag.WriteProperty(QStringLiteral("cFore"), foreColor_, kTextDefault);
    bag.WriteProperty(QStringLiteral("cFHover"), hoverForeColor_, kTextDefault);
    bag.WriteProperty(QStringLiteral("cBHover"), hoverBackColor_, backColor_);
    bag.WriteProperty(QStringLiteral("Focus"), showFocusRect_, true);
    bag.WriteProperty(QStringLiteral("LockHover"), hoverColorLocks_, 0);
    bag.WriteProperty(QStringLiteral("cGradient"), gradientColor_, kFaceDefault);
    bag.WriteProperty(QStringLiteral("Gradient"), gradientMode_, 0);
    bag.WriteProperty(QStringLiteral("CapStyle"), codeNumber(captionStyle_), 0);
    // Mode, Value, Font, cBack, Image and mIcon are written without a default argument.
    bag.WriteProperty(QStringLiteral("Mode"), codeNumber(mode_));
    bag.WriteProperty(QStringLiteral("Value"), value_);
    bag.WriteProperty(QStringLiteral("CustomClick"), codeNumber(customClick_), 0);
    bag.WriteProperty(QStringLiteral("ImgAlign"), codeNumber(pictureAlign_), 0);
    // A null picture writes no Image key; on load a missing Image reads back as a null Picture.
    if (!picture_.isNull())
        bag.WriteProperty(QStringLiteral("Image"), QVariant::fromValue(picture_));
    // A loaded size of 0 stands for the default.
    bag.WriteProperty(QStringLiteral("ImgSize"), imgSize_ > 0 ? int(imgSize_) : 16, 16);
    bag.WriteProperty(QStringLiteral("Enabled"), Enabled(), true);
    // cBack is written with no default; on load a missing cBack would take the form's colour
    // instead of a fixed one.
    bag.WriteProperty(QStringLiteral("cBack"), backColor_);
    bag.WriteProperty(QStringLiteral("mPointer"), int(mousePointer_), 0);
    if (!mouseIcon_.isNull())
        bag.WriteProperty(QStringLiteral("mIcon"), QVariant::fromValue(mouseIcon_));
}
