#pragma once

#include "buttons/back_buffer.h"
#include "buttons/button_codes.h"
#include "buttons/colour.h"
#include "buttons/picture.h"
#include "buttons/property_bag.h"
#include "buttons/style_render.h"

#include <QBasicTimer>
#include <QFont>
#include <QImage>
#include <QPointer>
#include <QRegion>
#include <QString>
#include <QWidget>
#include <array>
#include <optional>

class QShortcutEvent;

namespace vistrelo::buttons {
class LumoProbe;
}

// The program's own owner-drawn button. Every button of every window is one of these.
// It paints into its own back buffer and shows the finished picture in one step; its
// window may take the shape of slanted edges, an ellipse or its picture's outline.
// Colours are values in the button's own 32-bit form (see buttons/colour.h).
// NOLINTNEXTLINE(readability-identifier-naming): the windows address it by this name.
class lumoButtons_H : public QWidget {
    Q_OBJECT

public:
    using Colour = vistrelo::buttons::Colour;

    // The name the button's saved properties are kept under.
    static constexpr const char* kClassName = "Vistrelo.lumoButtons_H";

    // `index` is the element's place in a control array (-1 for a single button).
    explicit lumoButtons_H(QWidget* parent = nullptr, int index = -1);
    ~lumoButtons_H() override;

    int Index() const { return index_; }

    // --- Properties, in the order of the control's interface ---

    // Eight looks.
    vistrelo::buttons::ButtonStyle ButtonStyle() const { return buttonStyle_; }
    void setButtonStyle(vistrelo::buttons::ButtonStyle Style);

    vistrelo::buttons::ButtonMode Mode() const { return mode_; }
    void setMode(vistrelo::buttons::ButtonMode nMode);

    // "||" is a line break; "&" marks the access key ("&&" shows one "&").
    QString Caption() const { return caption_; }
    void setCaption(const QString& sCaption);

    // 0 left, 1 right, 2 centre.
    int CaptionAlign() const { return captionAlign_; }
    void setCaptionAlign(int nAlign);

    vistrelo::buttons::CaptionEffect CaptionStyle() const { return captionStyle_; }
    void setCaptionStyle(vistrelo::buttons::CaptionEffect nStyle);

    // A normal press, or a one-pixel move of the window while pressed (custom shapes).
    vistrelo::buttons::ClickMove CustomClick() const { return customClick_; }
    void setCustomClick(vistrelo::buttons::ClickMove nOpt);

    // Rectangle, slanted, ellipse, or cut from the picture.
    vistrelo::buttons::ButtonShape ButtonShape() const { return buttonShape_; }
    void setButtonShape(vistrelo::buttons::ButtonShape nShape);

    const vistrelo::buttons::Picture& Picture() const { return picture_; }
    void setPicture(const vistrelo::buttons::Picture& xPic);

    // Above or below the caption forces a centred caption.
    vistrelo::buttons::PicturePlace PictureAlign() const { return pictureAlign_; }
    void setPictureAlign(vistrelo::buttons::PicturePlace ImgAlign);

    bool Enabled() const;
    void setEnabled(bool bEnabled);

    bool ShowFocusRect() const { return showFocusRect_; }
    void setShowFocusRect(bool bShow);

    // Check boxes and option buttons only.
    bool Value() const { return value_; }
    void setValue(bool bValue);

    // 0..4 for 16, 24, 32, 40 (stretched) and 48 (fitted) pixels.
    int PictureSize() const;
    void setPictureSize(int nSize);

    // Pointer shape ids: 0 default .. 15, 99 custom (MouseIcon).
    int MousePointer() const { return mousePointer_; }
    void setMousePointer(int nPointer);

    const vistrelo::buttons::Picture& MouseIcon() const { return mouseIcon_; }
    void setMouseIcon(const vistrelo::buttons::Picture& nIcon);

    QFont Font() const { return font(); }
    void setFont(const QFont& nFont);

    // Bits 2 bold, 4 italic, 8 underline of the current font.
    int FontStyle() const;
    void setFontStyle(int nFontStyle);

    Colour ForeColor() const { return foreColor_; }
    void setForeColor(Colour nColor);

    Colour BackColor() const { return backColor_; }
    void setBackColor(Colour nColor);

    Colour GradientColor() const { return gradientColor_; }
    void setGradientColor(Colour nColor);

    // 0 none, 1 left to right, 2 right to left, 3 top to bottom, 4 bottom to top.
    int GradientMode() const { return gradientMode_; }
    void setGradientMode(int nMode);

    bool ResetDefaultColors() const { return false; }
    void setResetDefaultColors(bool nDefault);

    // 0 both hover colours follow the normal ones, 1 only the fore colour, 2 only the
    // back colour, 3 neither.
    int HoverColorLocks() const { return hoverColorLocks_; }
    void setHoverColorLocks(int nLock);

    Colour HoverForeColor() const { return hoverForeColor_; }
    void setHoverForeColor(Colour nColor);

    Colour HoverBackColor() const { return hoverBackColor_; }
    void setHoverBackColor(Colour nColor);

    // --- Methods ---

    // Ends any delay and redraws.
    void Refresh();
    // While delayed, redraws and shape rebuilds do nothing; ending the delay redraws once.
    void DelayDrawing(bool bDelay);

    // The access key taken from the caption (empty when there is none).
    QString AccessKeys() const { return accessKey_; }

    // --- What the windows set on every control ---

    bool Visible() const { return isVisible(); }

    QString Tag() const { return tag_; }
    void setTag(const QString& tag) { tag_ = tag; }

    QString ToolTipText() const { return toolTip(); }
    void setToolTipText(const QString& text) { setToolTip(text); }

    // --- Set by the window: Enter clicks its default button, Esc its cancel button ---
    // One of each per window: setting one clears the others of the same window.
    bool Default() const { return default_; }
    void setDefault(bool isDefault);
    bool Cancel() const { return cancel_; }
    void setCancel(bool isCancel);

    // --- Persistence ---

    // A new button: defaults, caption from the instance name.
    void InitProperties();
    // Restores the saved pairs (keys without regard to case, missing ones take defaults).
    void ReadProperties(const vistrelo::buttons::PropertyBag& PropBag);
    // Saves the pairs in their fixed order, leaving out those equal to their defaults.
    void WriteProperties(vistrelo::buttons::PropertyBag& PropBag) const;

    // --- Host ambient values ---

    // False while the window is being designed. No designer exists, so this stays True
    // unless a test switches it to reach the design-time branches.
    bool UserMode() const { return userMode_; }
    void setUserMode(bool userMode) { userMode_ = userMode; }
    // The host shows this button as its window's default button.
    bool DisplayAsDefault() const { return displayAsDefault_; }
    void setDisplayAsDefault(bool displayAsDefault);
    // The host reports a change of an ambient value ("DisplayAsDefault", "BackColor").
    void AmbientChanged(const QString& PropertyName);

signals:
    // Events in declaration order; handlers may change the arguments. X and Y are in
    // pixels of the button; Button 1 left, 2 right, 4 middle; Shift 1 Shift, 2 Ctrl, 4 Alt.
    void MouseDown(short& Button, short& Shift, float& X, float& Y);
    void MouseUp(short& Button, short& Shift, float& X, float& Y);
    void MouseMove(short& Button, short& Shift, float& X, float& Y);
    void KeyDown(short& KeyCode, short& Shift);
    void KeyPress(short& KeyAscii);
    void KeyUp(short& KeyCode, short& Shift);
    void MouseOnButton(bool& OnButton);
    void Click();
    void DoubleClick(short& Button);

    // Stands in for the designer's property-changed notification, with the saved key.
    void PropertyChanged(const QString& PropertyName);

protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void changeEvent(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void timerEvent(QTimerEvent* event) override;

private:
    friend class vistrelo::buttons::LumoProbe;

    // stateFlags bits.
    enum StateFlag : quint16 {
        kDefaultLook = 1 << 0,
        kPressed = 1 << 1,
        kOver = 1 << 2,
        kMoved = 1 << 10,
    };
    // OptionToggle actions.
    enum OptionAction { kLeaveGroup = -1, kClearOthers = 0, kJoinGroup = 1, kAskGroup = 2 };

    // lumo_properties.cpp
    void notify(const QString& key);
    void showDesignMessage(const QString& text);
    bool flag(StateFlag f) const { return (stateFlags_ & f) != 0; }
    void setFlag(StateFlag f, bool on);
    bool pressedLook() const { return flag(kPressed) && flag(kOver); }
    void setAccessKey(const QString& key);
    void applyMousePointer();
    void setBaseFont(const QFont& font);
    void setBaseEnabled(bool enabled);
    bool OptionToggle(int action);

    // lumo_caches.cpp
    void BackBuffer(bool create);
    void ResizeHandling();
    // The buffer's one pen and its text colour (system colours translated).
    void selectPen(Colour colour, int width = 1, int style = vistrelo::buttons::kPenSolid);
    void selectTextColour(Colour colour);
    Colour TranslateColor(Colour colour) const;
    // The caches derived from the properties: the caption font in the buffer, the
    // picture's size and kind, and the four face colours.
    void refreshCaptionFont();
    void refreshPictureFacts();
    void refreshFaceColours();
    QSize screenPixels() const;
    Colour containerColour() const;
    // lumo_persistence.cpp
    Colour formBackColor() const;

    // lumo_shape.cpp
    void BuildShape();
    void resizeButton(QSize size);
    void setWindowRegion(const QRegion& region);
    void MaskPicture(int w, int h, QRegion* region);
    short ShapeFrame();
    bool CustomClickMove();
    void OutlineShape(Colour frameColour);

    // lumo_paint.cpp
    // The button's state as the styles see it.
    vistrelo::buttons::RenderInput renderInput() const;
    void Redraw();
    void redraw(bool refreshSurface);
    // Clips to the shape and fills the face; returns the shape step's result (0: the
    // button was moved instead of drawn).
    short PaintBackground(Colour face, Colour gradient, Colour hover);

    // lumo_styles.cpp
    void DrawFocus(const vistrelo::buttons::FocusRequest& request);

    // lumo_content.cpp
    void LayoutCaption();
    void LayoutCaption(bool& rebuildPicture);
    // `hoverCaption` is the caption colour while hovered (normally HoverForeColor).
    void DrawContent(Colour face, Colour captionColour, bool valueFlag, bool modeFlag, Colour hoverCaption);
    void DrawPicture(vistrelo::buttons::PixelRect rect);
    QString displayCaption() const;
    int captionFlags() const;

    // lumo_input.cpp
    void pressHandling(short Button, short Shift, float X, float Y);
    void clickHandling();
    bool shortcutEvent(QShortcutEvent* event);
    void AccessKeyPress(short KeyAscii);
    void arrowToContainer(const QKeyEvent& event);
    void notePointer(QPointF globalPos);
    bool pointerOnWindow(QPointF globalPos) const;
    bool hitsButton(QPointF pos) const;
    int grabKey(int shortcutId, Qt::Key key, bool on);

    // lumo_hover.cpp
    void startHover(short Button);
    void CheckHover(int timerId);

    // Properties.
    vistrelo::buttons::ButtonStyle buttonStyle_ = vistrelo::buttons::ButtonStyle::Classic;
    vistrelo::buttons::ButtonMode mode_ = vistrelo::buttons::ButtonMode::Command;
    QString caption_;
    int captionAlign_ = 2;
    vistrelo::buttons::CaptionEffect captionStyle_ = vistrelo::buttons::CaptionEffect::Flat;
    vistrelo::buttons::ClickMove customClick_ = vistrelo::buttons::ClickMove::None;
    vistrelo::buttons::ButtonShape buttonShape_ = vistrelo::buttons::ButtonShape::Rectangle;
    vistrelo::buttons::Picture picture_;
    vistrelo::buttons::PicturePlace pictureAlign_ = vistrelo::buttons::PicturePlace::Left;
    bool showFocusRect_ = true;
    bool value_ = false;
    mutable short imgSize_ = 16;
    short mousePointer_ = 0;
    vistrelo::buttons::Picture mouseIcon_;
    Colour foreColor_ = vistrelo::buttons::kSystemButtonText;
    Colour backColor_ = vistrelo::buttons::kSystemButtonFace;
    Colour gradientColor_ = vistrelo::buttons::kSystemButtonFace;
    int gradientMode_ = 0;
    int hoverColorLocks_ = 0;
    Colour hoverForeColor_ = vistrelo::buttons::kSystemButtonText;
    Colour hoverBackColor_ = vistrelo::buttons::kSystemButtonFace;

    // Interaction and drawing state.
    quint16 stateFlags_ = 0;
    bool hovering_ = false;
    bool held_ = false;
    short lastButton_ = 0;
    bool drawingDelayed_ = false;
    // A layout asked for while drawing was held, done once before the next drawing.
    bool layoutPending_ = false;
    bool pendingPictureRebuild_ = false;
    Colour containerBackColor_ = 0;
    QPointer<QWidget> container_;

    // Picture facts and shape results.
    int pictureWidth_ = 0;
    int pictureHeight_ = 0;
    int pictureIsIcon_ = 0;
    int faceLeft_ = 0;
    int faceRight_ = 0;
    std::optional<QRegion> innerRegion1_;
    std::optional<QRegion> innerRegion2_;
    QImage shapeBitmap_;
    int shapeBitmapWidth_ = 0;
    int shapeBitmapHeight_ = 0;
    QRegion windowRegion_;

    // Face colours (RGB) and layout.
    Colour faceColor_ = 0;
    Colour pressedFaceColor_ = 0;
    Colour hoverFaceColor_ = 0;
    Colour checkedFaceColor_ = 0;
    vistrelo::buttons::PixelRect captionRect_;
    vistrelo::buttons::PixelRect pictureRect_;

    // The back buffer, and the picture the window shows (the surface).
    vistrelo::buttons::BackBuffer buffer_;
    QImage surface_;
    bool surfaceStale_ = true;
    bool painting_ = false;
    bool settingBase_ = false;
    int redrawCount_ = 0;

    // Host side.
    bool userMode_ = true;
    bool displayAsDefault_ = false;
    QString accessKey_;
    int shortcutId_ = 0;
    int index_;
    QString tag_;

    // Input (lumo_input.cpp, lumo_hover.cpp).
    QBasicTimer hoverTimer_;
    QPointF pointerAt_;           // where the pointer was last seen, in global coordinates
    bool pointerLeft_ = false;    // the window reported the pointer gone since then
    bool clickArmed_ = false;     // a left press that its release may turn into a click
    bool pressedByKey_ = false;   // `pressed` came from Space
    bool default_ = false;
    bool cancel_ = false;
    std::array<int, 2> defaultShortcutIds_{};  // Return and keypad Enter
    int cancelShortcutId_ = 0;
};
