// Property setters: validation, storage and side effects in their fixed order.
#include "buttons/lumo_buttons_h.h"
#include "buttons/option_group.h"
#include "buttons/shape_geometry.h"
#include "support/messages.h"

#include <QCursor>
#include <QKeySequence>
#include <QPixmap>

using namespace vistrelo::buttons;

namespace {

// Both bounds are inclusive: inRange(2, 0, 2) is true.
bool inRange(int value, int low, int high)
{
    return value >= low && value <= high;
}

// Splits the two-line design messages below.
const QString kNewLine = QStringLiteral("\n");

}  // namespace

// Each key emitted is the same key the property bag uses for that property.
void lumoButtons_H::notify(const QString& key)
{
    emit PropertyChanged(key);
}

void lumoButtons_H::showDesignMessage(const QString& text)
{
    // Only a designer gets to see these; at run time the same input is ignored silently.
    if (!userMode_)
        vistrelo::showMessage(text, vistrelo::MessageIcon::Information, QStringLiteral("Vistrelo"));
}

void lumoButtons_H::setFlag(StateFlag f, bool on)
{
    // The quint16 cast trims the complement back to 16 bits after it is promoted to int, so
    // clearing one flag leaves the others untouched.
    if (on)
        stateFlags_ |= f;
    else
        stateFlags_ &= quint16(~f);
}

void lumoButtons_H::setBaseFont(const QFont& font)
{
    // settingBase_ is true only for the duration of the QWidget base call, marking the change as
    // coming from here.
    settingBase_ = true;
    QWidget::setFont(font);
    settingBase_ = false;
}

void lumoButtons_H::setBaseEnabled(bool enabled)
{
    settingBase_ = true;
    QWidget::setEnabled(enabled);
    settingBase_ = false;
}

bool lumoButtons_H::Enabled() const
{
    // The button's own setting: a disabled container does not change it.
    return !testAttribute(Qt::WA_Disabled);
}

void lumoButtons_H::setButtonStyle(vistrelo::buttons::ButtonStyle Style)
{
    if (!isKnown(Style))
        return;
    const auto old = buttonStyle_;
    buttonStyle_ = Style;
    // Style 5 changes round shapes too (no shaded edge); custom shapes keep theirs.
    const bool flatChanged = old == ButtonStyle::FlatUntilHover || Style == ButtonStyle::FlatUntilHover;
    // Straight-edged shapes are rebuilt on every style change. Round shapes are rebuilt only when
    // FlatUntilHover is the old or the new style, and custom shapes never are.
    if (hasStraightEdges(buttonShape_) || (flatChanged && !isCustomShape(buttonShape_)))
        BuildShape();
    LayoutCaption();
    refreshFaceColours();
    Redraw();
    notify(QStringLiteral("BackStyle"));
}

void lumoButtons_H::setMode(ButtonMode nMode)
{
    if (!isKnown(nMode))
        return;
    const ButtonMode old = mode_;
    // Group membership changes before mode_ is stored. A button joining while checked unchecks the
    // other members.
    if (old == ButtonMode::OptionButton && nMode != ButtonMode::OptionButton)
        OptionToggle(kLeaveGroup);
    if (old != ButtonMode::OptionButton && nMode == ButtonMode::OptionButton)
        OptionToggle(kJoinGroup);
    if (nMode == ButtonMode::Command && old != ButtonMode::Command)
        setValue(false);
    mode_ = nMode;
    Redraw();
    notify(QStringLiteral("Mode"));
}

namespace {

// Position of the last access-key marker: a single "&" ("&&" stands for a literal "&"
// and marks nothing). -1 when there is none.
qsizetype accessMarker(const QString& caption)
{
    // E.g. "Save && &Exit" returns the index of the "&" before "E". "A&&B" returns -1, and a
    // caption ending in a lone "&" returns its last index.
    qsizetype marker = -1;
    for (qsizetype i = 0; i < caption.size(); ++i) {
        if (caption[i] != QLatin1Char('&'))
            continue;
        if (i + 1 < caption.size() && caption[i + 1] == QLatin1Char('&')) {
            ++i;
            continue;
        }
        marker = i;
    }
    return marker;
}

}  // namespace

void lumoButtons_H::setAccessKey(const QString& key)
{
    // Releases any previous shortcut first; shortcutId_ 0 means none is held.
    if (shortcutId_ != 0) {
        releaseShortcut(shortcutId_);
        shortcutId_ = 0;
    }
    accessKey_ = key;
    if (!key.isEmpty())
        shortcutId_ = grabShortcut(QKeySequence::mnemonic(QStringLiteral("&") + key));
}

void lumoButtons_H::setCaption(const QString& sCaption)
{
    const qsizetype marker = accessMarker(sCaption);
    // A trailing marker gives an empty key and drops the shortcut. A caption with no marker keeps
    // whatever access key was set before.
    if (marker >= 0)
        setAccessKey(marker + 1 < sCaption.size() ? QString(sCaption[marker + 1]) : QString());
    caption_ = sCaption;
    LayoutCaption();
    Redraw();
    notify(QStringLiteral("Caption"));
}

void lumoButtons_H::setCaptionAlign(int nAlign)
{
    if (!inRange(nAlign, 0, 2))
        return;
    const bool stacked = pictureAlign_ == PicturePlace::AboveCaption || pictureAlign_ == PicturePlace::BelowCaption;
    // A stacked picture of any size (width plus height at least 1) forces centre alignment. A
    // refused value changes nothing and notifies nothing.
    if (nAlign != 2 && stacked && pictureWidth_ + pictureHeight_ >= 1) {
        showDesignMessage(QStringLiteral("When button images are aligned top/bottom center, ") + kNewLine +
                          QStringLiteral("button captions can only be center aligned"));
        return;
    }
    captionAlign_ = nAlign;
    LayoutCaption();
    Redraw();
    notify(QStringLiteral("CapAlign"));
}

void lumoButtons_H::setCaptionStyle(CaptionEffect nStyle)
{
    if (!isKnown(nStyle))
        return;
    captionStyle_ = nStyle;
    // Notified even when there is no caption; layout and redraw are skipped then, since an empty
    // caption shows no effect.
    notify(QStringLiteral("CapStyle"));
    if (!caption_.isEmpty()) {
        LayoutCaption();
        Redraw();
    }
}

void lumoButtons_H::setCustomClick(ClickMove nOpt)
{
    if (!isKnown(nOpt))
        return;
    if (!isCustomShape(buttonShape_) && nOpt != ClickMove::None)
        showDesignMessage(QStringLiteral("This property has no effect unless the Button Shape is a custom shape."));
    // The value is stored even when the shape is not custom; only a design-time message warns that
    // it has no effect yet.
    customClick_ = nOpt;
    notify(QStringLiteral("CustomClick"));
}

void lumoButtons_H::setButtonShape(vistrelo::buttons::ButtonShape nShape)
{
    if (!isKnown(nShape))
        return;
    if (isCustomShape(nShape)) {
        // A custom shape is cut from the picture, so it needs a non-icon picture; otherwise the
        // shape stays as it is.
        if (picture_.isNull() || pictureIsIcon_ == 1) {
            showDesignMessage(QStringLiteral("The Picture Property must be assigned first and must be a bitmap or JPEG."));
            return;
        }
        // Must run before buttonShape_ changes, because setPictureSize refuses while the current
        // shape is custom. 4 is the largest size, 48 pixels.
        if (PictureSize() != 4) {
            drawingDelayed_ = true;
            setPictureSize(4);
            drawingDelayed_ = false;
        }
    }
    buttonShape_ = nShape;
    // Every shape change recentres the caption; 2 always passes setCaptionAlign's check.
    setCaptionAlign(2);
    ResizeHandling();
    DelayDrawing(false);
    notify(QStringLiteral("Shape"));
}

void lumoButtons_H::setPicture(const vistrelo::buttons::Picture& xPic)
{
    picture_ = xPic;
    // 0 is the loaded "default" size; a new picture makes it concrete as 16.
    if (imgSize_ == 0)
        imgSize_ = 16;
    refreshPictureFacts();
    if (!isCustomShape(buttonShape_)) {
        bool rebuildPicture = true;
        LayoutCaption(rebuildPicture);
        Redraw();
    } else {
        // A custom-shaped button losing its picture, or given an icon, falls back to Rectangle.
        // The message appears only for an icon, since clearing the picture is not an error.
        if (picture_.isNull() || pictureIsIcon_ == 1) {
            if (!picture_.isNull())
                showDesignMessage(QStringLiteral("Icons cannot be used for custom buttons. Only use bitmaps or JPEGs.") +
                                  kNewLine + QStringLiteral("Button was changed to Rectangular shaped."));
            setButtonShape(ButtonShape::Rectangle);
        }
        ResizeHandling();
    }
    notify(QStringLiteral("Image"));
}

void lumoButtons_H::setPictureAlign(PicturePlace ImgAlign)
{
    if (!isKnown(ImgAlign))
        return;
    pictureAlign_ = ImgAlign;
    // pictureAlign_ is stored first, then the caption is centred, which stacked pictures require.
    if (ImgAlign == PicturePlace::AboveCaption || ImgAlign == PicturePlace::BelowCaption)
        setCaptionAlign(2);
    LayoutCaption();
    Redraw();
    notify(QStringLiteral("ImgAlign"));
}

void lumoButtons_H::setEnabled(bool bEnabled)
{
    if (bEnabled == Enabled())
        return;
    setBaseEnabled(bEnabled);
    if (!bEnabled) {
        // A disabled button gets no release, so it must not stay pushed in.
        setFlag(kPressed, false);
        held_ = false;
    }
    if (buttonStyle_ == ButtonStyle::ThinFrame && mode_ == ButtonMode::Command && hasStraightEdges(buttonShape_)) {
        // Style 3 cuts its corners only while enabled.
        drawingDelayed_ = true;
        BuildShape();
        LayoutCaption();
        DelayDrawing(false);
    } else {
        Redraw();
    }
    notify(QStringLiteral("Enabled"));
}

void lumoButtons_H::setShowFocusRect(bool bShow)
{
    showFocusRect_ = bShow;
    // At run time the focus rectangle setting drops the default look at once. In design mode the
    // look stays, with a message that it will not appear when running.
    if (flag(kDefaultLook)) {
        if (userMode_) {
            setFlag(kDefaultLook, false);
            Redraw();
        } else {
            showDesignMessage(QStringLiteral("The focus rectangle may appear on default buttons ONLY while in design mode, ") +
                              kNewLine + QStringLiteral("but will not appear when the form is running."));
        }
    } else {
        Redraw();
    }
    notify(QStringLiteral("Focus"));
}

void lumoButtons_H::setValue(bool bValue)
{
    // true is refused in Command mode; false is always accepted.
    if (bValue && mode_ == ButtonMode::Command) {
        showDesignMessage(QStringLiteral("This property is not applicable for command button modes."));
        return;
    }
    value_ = bValue;
    // Checking an option button unchecks the other members of its group.
    if (bValue && mode_ == ButtonMode::OptionButton)
        OptionToggle(kClearOthers);
    Redraw();
    notify(QStringLiteral("Value"));
}

int lumoButtons_H::PictureSize() const
{
    // imgSize_ is written from a const method, turning 0 into 16. The result inverts
    // setPictureSize: 16 gives 0, 24 gives 1, and 48 gives 4.
    if (imgSize_ == 0)
        imgSize_ = 16;
    return imgSize_ / 8 - 2;
}

void lumoButtons_H::setPictureSize(int nSize)
{
    if (!inRange(nSize, 0, 4))
        return;
    if (isCustomShape(buttonShape_)) {
        showDesignMessage(QStringLiteral("The picture size cannot be changed for Shaped buttons"));
        return;
    }
    // E.g. nSize 4 gives (4 + 2) * 8 = 48 pixels; nSize 0 gives 16.
    imgSize_ = short((nSize + 2) * 8);
    bool rebuildPicture = true;
    LayoutCaption(rebuildPicture);
    Redraw();
    notify(QStringLiteral("ImgSize"));
}

void lumoButtons_H::applyMousePointer()
{
    static const Qt::CursorShape shapes[] = {
        Qt::ArrowCursor,     Qt::ArrowCursor,     Qt::CrossCursor,    Qt::IBeamCursor,
        Qt::ArrowCursor,     Qt::SizeAllCursor,   Qt::SizeBDiagCursor, Qt::SizeVerCursor,
        Qt::SizeFDiagCursor, Qt::SizeHorCursor,   Qt::UpArrowCursor,  Qt::WaitCursor,
        Qt::ForbiddenCursor, Qt::BusyCursor,      Qt::WhatsThisCursor, Qt::SizeAllCursor,
    };
    // 99 uses the mouse icon when there is one. Indices 1 to 15 pick from the table. 0, any other
    // number, and 99 without an icon restore the inherited cursor.
    if (mousePointer_ == 99 && !mouseIcon_.isNull())
        setCursor(QCursor(QPixmap::fromImage(mouseIcon_.image())));
    else if (mousePointer_ > 0 && mousePointer_ < short(std::size(shapes)))
        setCursor(shapes[mousePointer_]);
    else
        unsetCursor();
}

void lumoButtons_H::setMousePointer(int nPointer)
{
    mousePointer_ = short(nPointer);
    applyMousePointer();
    notify(QStringLiteral("mPointer"));
}

void lumoButtons_H::setMouseIcon(const vistrelo::buttons::Picture& nIcon)
{
    // A rejected picture leaves both the icon and the pointer as they were. A null icon clears the
    // icon but keeps the pointer number.
    if (!nIcon.isNull() && !nIcon.isIcon()) {
        // Pointers take icons and cursors only.
        if (!userMode_)
            vistrelo::showMessage(QStringLiteral("Invalid picture"), vistrelo::MessageIcon::None,
                                  QStringLiteral("Select .ico Or .cur Files Only"));
        return;
    }
    mouseIcon_ = nIcon;
    if (!nIcon.isNull())
        mousePointer_ = 99;
    applyMousePointer();
    notify(QStringLiteral("mIcon"));
}

void lumoButtons_H::setFont(const QFont& nFont)
{
    setBaseFont(nFont);
    refreshCaptionFont();
    LayoutCaption();
    Redraw();
    notify(QStringLiteral("Font"));
}

int lumoButtons_H::FontStyle() const
{
    const QFont f = font();
    // Bits are bold 2, italic 4 and underline 8; e.g. bold and underline give 10.
    return (f.bold() ? 2 : 0) | (f.italic() ? 4 : 0) | (f.underline() ? 8 : 0);
}

void lumoButtons_H::setFontStyle(int nFontStyle)
{
    QFont f = font();
    // Bits other than 2, 4 and 8 are ignored.
    f.setBold((nFontStyle & 2) != 0);
    f.setItalic((nFontStyle & 4) != 0);
    f.setUnderline((nFontStyle & 8) != 0);
    setBaseFont(f);
    refreshCaptionFont();
    LayoutCaption();
    notify(QStringLiteral("Font"));
    Redraw();
}

void lumoButtons_H::setForeColor(Colour nColor)
{
    if (nColor == foreColor_)
        return;
    foreColor_ = nColor;
    // hoverColorLocks_ bit 1 marks the hover back colour as set independently and bit 2 the hover
    // fore colour, as the transitions in the hover setters show. Locks 0 and 1 leave the fore
    // colour free, so the hover fore colour follows.
    if (hoverColorLocks_ == 0 || hoverColorLocks_ == 1)
        setHoverForeColor(nColor);
    // This setter always lifts a pending drawing delay before redrawing.
    drawingDelayed_ = false;
    Redraw();
    notify(QStringLiteral("cFore"));
}

void lumoButtons_H::setBackColor(Colour nColor)
{
    backColor_ = nColor;
    // backColor_ is already updated, so setHoverBackColor compares against the new back colour.
    // With a gradient, the hover back colour follows the gradient colour instead.
    if (hoverColorLocks_ == 0 || hoverColorLocks_ == 2)
        setHoverBackColor(gradientMode_ != 0 ? gradientColor_ : nColor);
    refreshFaceColours();
    Redraw();
    notify(QStringLiteral("cBack"));
}

void lumoButtons_H::setGradientColor(Colour nColor)
{
    // Assigned directly, so unlike setHoverBackColor this does not change the locks. The redraw
    // below happens only when the gradient is shown.
    if ((hoverColorLocks_ == 0 || hoverColorLocks_ == 2) && gradientMode_ > 0)
        hoverBackColor_ = nColor;
    gradientColor_ = nColor;
    refreshFaceColours();
    if (gradientMode_ != 0)
        Redraw();
    notify(QStringLiteral("cGradient"));
}

void lumoButtons_H::setGradientMode(int nMode)
{
    if (!inRange(nMode, 0, 4))
        return;
    gradientMode_ = nMode;
    if (hoverColorLocks_ == 0 || hoverColorLocks_ == 2) {
        // Unlocked hover back colours track the face: the plain back colour with no gradient,
        // otherwise the gradient colour.
        hoverBackColor_ = nMode == 0 ? backColor_ : gradientColor_;
        refreshFaceColours();
    }
    Redraw();
    notify(QStringLiteral("Gradient"));
}

void lumoButtons_H::setResetDefaultColors(bool nDefault)
{
    // Design time only, and only for true; false and run-time calls do nothing.
    if (userMode_ || !nDefault)
        return;
    drawingDelayed_ = true;
    backColor_ = kSystemButtonFace;
    setForeColor(kSystemButtonText);
    setGradientColor(kSystemButtonFace);
    setGradientMode(0);
    // Runs after the colours are reset, so both hover colours are re-derived from the new defaults
    // and both locks are released.
    setHoverColorLocks(0);
    refreshFaceColours();
    DelayDrawing(false);
    notify(QStringLiteral("cGradient"));
    notify(QStringLiteral("cBack"));
}

void lumoButtons_H::setHoverColorLocks(int nLock)
{
    hoverColorLocks_ = nLock;
    // Re-derives each unlocked hover colour from its base. E.g. lock 2 re-derives only the back
    // colour, lock 1 only the fore colour, and lock 3 neither.
    if (nLock == 0 || nLock == 2) {
        hoverBackColor_ = gradientMode_ != 0 ? gradientColor_ : backColor_;
        notify(QStringLiteral("cBHover"));
    }
    if (nLock == 0 || nLock == 1) {
        hoverForeColor_ = foreColor_;
        notify(QStringLiteral("cFHover"));
    }
    refreshFaceColours();
    notify(QStringLiteral("LockHover"));
}

void lumoButtons_H::setHoverForeColor(Colour nColor)
{
    if (nColor == hoverForeColor_)
        return;
    hoverForeColor_ = nColor;
    notify(QStringLiteral("cFHover"));
    // A hover fore colour unlike the fore colour sets the fore-lock bit: 0 becomes 2 and 1 becomes
    // 3. A matching colour leaves the locks unchanged.
    if (nColor != foreColor_) {
        if (hoverColorLocks_ == 0)
            hoverColorLocks_ = 2;
        else if (hoverColorLocks_ == 1)
            hoverColorLocks_ = 3;
    }
    notify(QStringLiteral("cFHover"));
}

void lumoButtons_H::setHoverBackColor(Colour nColor)
{
    if (nColor == hoverBackColor_)
        return;
    hoverBackColor_ = nColor;
    // A hover back colour unlike the back colour sets the back-lock bit: 0 becomes 1 and 2 becomes
    // 3.
    if (nColor != backColor_) {
        if (hoverColorLocks_ == 0)
            hoverColorLocks_ = 1;
        else if (hoverColorLocks_ == 2)
            hoverColorLocks_ = 3;
    }
    refreshFaceColours();
    notify(QStringLiteral("cBHover"));
}

void lumoButtons_H::Refresh()
{
    drawingDelayed_ = false;
    Redraw();
}

void lumoButtons_H::DelayDrawing(bool bDelay)
{
    // Lifting the delay always refreshes; setting it only stores the flag.
    drawingDelayed_ = bDelay;
    if (!bDelay)
        Refresh();
}

void lumoButtons_H::setDisplayAsDefault(bool displayAsDefault)
{
    displayAsDefault_ = displayAsDefault;
    AmbientChanged(QStringLiteral("DisplayAsDefault"));
}

void lumoButtons_H::AmbientChanged(const QString& PropertyName)
{
    if (PropertyName.compare(QLatin1String("DisplayAsDefault"), Qt::CaseInsensitive) == 0) {
        // The default look shows when the button is displayed as default and either the focus
        // rectangle is on or the form is in design mode.
        setFlag(kDefaultLook, displayAsDefault_ && (showFocusRect_ || !userMode_));
        if (!userMode_ && isCustomShape(buttonShape_)) {
            // A designer marks a custom-shaped default button with its hover look.
            hovering_ = flag(kDefaultLook);
            // hovering_ is set only for this one redraw and then cleared, so no real hover state
            // is left behind.
            Redraw();
            hovering_ = false;
        } else {
            Redraw();
        }
    } else if (PropertyName.compare(QLatin1String("BackColor"), Qt::CaseInsensitive) == 0) {
        containerBackColor_ = containerColour();
        // A container colour change redraws only non-straight shapes and the FlatUntilHover style;
        // other buttons keep their current drawing.
        if (!hasStraightEdges(buttonShape_) || buttonStyle_ == ButtonStyle::FlatUntilHover)
            Redraw();
    }
}

bool lumoButtons_H::OptionToggle(int action)
{
    OptionGroup* group = OptionGroup::of(container_);
    const int n = group ? group->count() : 0;
    // Slots are numbered from 1. Any action on a checked button unchecks the other members when
    // the group has any; for kJoinGroup with no group yet, n is 0 and the loop does nothing.
    if ((action == kJoinGroup || n > 0) && value_) {
        for (int slot = 1; slot <= n; ++slot) {
            lumoButtons_H* other = group->at(slot);
            if (other && other != this)
                other->setValue(false);
        }
    }
    switch (action) {
    case kJoinGroup:
        // ensure is used rather than of, so joining creates the container's group when it has
        // none.
        if (OptionGroup* g = OptionGroup::ensure(container_))
            g->join(this);
        return false;
    case kLeaveGroup:
        if (group)
            group->leave(this);
        return false;
    case kAskGroup:
        // Reports whether any member, this button included, is checked.
        for (int slot = 1; slot <= n; ++slot) {
            if (lumoButtons_H* member = group->at(slot); member && member->Value())
                return true;
        }
        return false;
    default: return false;
    }
}
