/*
 * Turns command-line arguments into a Request, builds one lumoButtons_H from saved property pairs,
 * forces the state to show, and copies what it draws into an image and a black-and-white region
 * mask. renderPairs is the path shared by renderButton and renderGallery. Each call creates a
 * fresh button, sets its size, reads the pairs and applies the state through LumoProbe, then reads
 * the surface and window region. renderGallery repeats this for every style in every state and for
 * each shape, all inside one grey container. The results are tiled into a single labelled sheet.
 */
#include "render.h"

#include "buttons/lumo_buttons_h.h"
#include "buttons/lumo_probe.h"
#include "buttons/picture.h"

#include <QPainter>
#include <QPolygon>
#include <QRegularExpression>
#include <QWidget>
#include <algorithm>

namespace vistrelo::buttons::render {

// The order matters: the gallery uses it for its column order, usage lists it, and "normal" is
// also Request's default state.
QStringList stateNames()
{
    return {QStringLiteral("normal"),   QStringLiteral("hover"),    QStringLiteral("pressed"),
            QStringLiteral("default"),  QStringLiteral("disabled"), QStringLiteral("checked")};
}

QString usage()
{
    return QStringLiteral(
        "usage: lumo-render [Key=Value ...] [--size WxH] [--state STATE] [--picture FILE]\n"
        "                   [-o out.png] [--mask mask.png]\n"
        "       lumo-render --gallery sheet.png\n"
        "Builds one button from saved property pairs (for example BackStyle=2 Shape=1\n"
        "Caption=Play Gradient=3 cBack=12632256) and renders it offscreen.\n"
        "STATE is one of: %1 (default normal).\n"
        "--picture gives the button its Image; --mask writes the window region,\n"
        "black inside and white outside. --gallery draws every style in every state\n"
        "and every shape on one labelled sheet.\n")
        .arg(stateNames().join(QStringLiteral(", ")));
}

// Options may come in any order, and a repeated option overwrites the earlier value. Any argument
// not starting with '-' is handed to PropertyBag::parsePair as a Key=Value pair, which fills error
// itself when it fails.
bool parseArguments(const QStringList& arguments, Request& request, QString& error)
{
    // Takes the following argument as the option's value and advances i past it, so the value is
    // never parsed as an option or pair. An option at the end of the line fails.
    const auto valueOf = [&](int& i, const QString& option, QString& out) {
        if (i + 1 >= arguments.size()) {
            error = QStringLiteral("%1 needs a value").arg(option);
            return false;
        }
        out = arguments[++i];
        return true;
    };
    for (int i = 0; i < arguments.size(); ++i) {
        const QString& arg = arguments[i];
        QString value;
        if (arg == QLatin1String("--size")) {
            if (!valueOf(i, arg, value))
                return false;
            // One to five digits per side and no zero: "96x32" gives QSize(96, 32), while "0x10",
            // "96x" and "100000x5" are rejected.
            static const QRegularExpression pattern(QStringLiteral("^(\\d{1,5})x(\\d{1,5})$"));
            const QRegularExpressionMatch m = pattern.match(value);
            if (!m.hasMatch() || m.captured(1).toInt() < 1 || m.captured(2).toInt() < 1) {
                error = QStringLiteral("--size wants WIDTHxHEIGHT in pixels, got %1").arg(value);
                return false;
            }
            request.size = QSize(m.captured(1).toInt(), m.captured(2).toInt());
        } else if (arg == QLatin1String("--state")) {
            if (!valueOf(i, arg, value))
                return false;
            // The state must match one of stateNames exactly, in lower case.
            if (!stateNames().contains(value)) {
                error = QStringLiteral("unknown state %1").arg(value);
                return false;
            }
            request.state = value;
        } else if (arg == QLatin1String("--picture")) {
            if (!valueOf(i, arg, request.picture))
                return false;
        } else if (arg == QLatin1String("-o")) {
            if (!valueOf(i, arg, request.output))
                return false;
        } else if (arg == QLatin1String("--mask")) {
            if (!valueOf(i, arg, request.maskOutput))
                return false;
        } else if (arg == QLatin1String("--gallery")) {
            if (!valueOf(i, arg, request.gallery))
                return false;
        } else if (arg.startsWith(QLatin1Char('-'))) {
            error = QStringLiteral("unknown option %1").arg(arg);
            return false;
        } else if (!PropertyBag::parsePair(arg, request.pairs, &error)) {
            return false;
        }
    }
    // Checked after the loop: only the exact form "--gallery FILE", two arguments, is accepted;
    // adding pairs or a second option fails.
    if (!request.gallery.isEmpty() && arguments.size() != 2) {
        error = QStringLiteral("--gallery takes no other options");
        return false;
    }
    return true;
}

namespace {

// Hover and pressed are faked by setting the probe's state flags and hover or held status, with no
// real pointer. Default, disabled and checked go through the button's own setters. "normal"
// changes nothing.
void applyState(lumoButtons_H& button, const QString& state)
{
    LumoProbe probe(button);
    if (state == QLatin1String("hover")) {
        probe.setStateFlags(probe.stateFlags() | LumoProbe::kOver);
        probe.setHovering(true);
    } else if (state == QLatin1String("pressed")) {
        probe.setStateFlags(probe.stateFlags() | LumoProbe::kOver | LumoProbe::kPressed);
        probe.setHovering(true);
        probe.setHeld(true);
    } else if (state == QLatin1String("default")) {
        button.setDisplayAsDefault(true);
    } else if (state == QLatin1String("disabled")) {
        button.setEnabled(false);
    } else if (state == QLatin1String("checked")) {
        if (button.Mode() == ButtonMode::Command)
            button.setMode(ButtonMode::CheckBox);  // only check boxes and option buttons can be checked
        button.setValue(true);
    }
    // Runs for every state, normal included, before renderPairs reads the probe's surface.
    button.Refresh();
}

// Builds one button in `container` (or alone) and renders it as the window shows it.
void renderPairs(const PropertyBag& pairs, QSize size, const QString& state, QWidget* container,
                 Rendered& rendered)
{
    // A stack object, so it is destroyed on return; repeated gallery calls do not leave children
    // piling up in the container.
    lumoButtons_H button(container);
    // Only a starting size: the output images take the surface's size, which the shape may change.
    button.resize(size);
    button.ReadProperties(pairs);
    applyState(button, state);

    const LumoProbe probe(button);
    const QImage& surface = probe.surface();
    // A button without a mask counts as inside everywhere. Outside pixels get the container's back
    // colour, so a shaped button looks as it would on its window.
    const QRegion region = button.mask().isEmpty() ? QRegion(surface.rect()) : button.mask();
    const QRgb outside = toQRgb(probe.containerBackColor());

    // Both images have the surface's size, and every pixel is decided by one region test; inside
    // is black in the mask and white outside.
    rendered.image = QImage(surface.size(), QImage::Format_RGB32);
    rendered.mask = QImage(surface.size(), QImage::Format_RGB32);
    for (int y = 0; y < surface.height(); ++y) {
        for (int x = 0; x < surface.width(); ++x) {
            const bool inside = region.contains(QPoint(x, y));
            rendered.image.setPixel(x, y, inside ? surface.pixel(x, y) : outside);
            rendered.mask.setPixel(x, y, inside ? qRgb(0, 0, 0) : qRgb(255, 255, 255));
        }
    }
}

// A small "play" arrow on a magenta key colour, for pictures beside captions.
Picture arrowPicture()
{
    // 16×16 with the whole background in the magenta key colour; only the triangle differs from
    // it.
    QImage image(16, 16, QImage::Format_RGB32);
    image.fill(qRgb(255, 0, 255));
    QPainter painter(&image);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(0, 110, 40));
    painter.drawPolygon(QPolygon({QPoint(4, 2), QPoint(13, 8), QPoint(4, 14)}));
    return Picture(image, Picture::Kind::Bitmap);
}

// A rounded badge with a light centre on a green key colour, to cut custom shapes from.
Picture badgePicture()
{
    // 64×40 on the green key colour; a blue rounded rectangle with a lighter ellipse in its
    // middle.
    QImage image(64, 40, QImage::Format_RGB32);
    image.fill(qRgb(0, 255, 0));
    QPainter painter(&image);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(40, 70, 150));
    painter.drawRoundedRect(QRect(2, 2, 60, 36), 14, 14);
    painter.setBrush(QColor(150, 180, 235));
    painter.drawEllipse(QRect(20, 10, 24, 20));
    return Picture(image, Picture::Kind::Bitmap);
}

}  // namespace

// Works on a copy of the pairs, so the request stays unchanged. A --picture file replaces any
// Image pair given on the line. Once the picture loads the result is always true, since
// renderPairs has no failure path.
bool renderButton(const Request& request, Rendered& rendered, QString& error)
{
    PropertyBag pairs = request.pairs;
    if (!request.picture.isEmpty()) {
        const Picture picture = Picture::fromFile(request.picture);
        if (picture.isNull()) {
            error = QStringLiteral("cannot read picture %1").arg(request.picture);
            return false;
        }
        pairs.set(QStringLiteral("Image"), QVariant::fromValue(picture));
    }
    renderPairs(pairs, request.size, request.state, nullptr, rendered);
    return true;
}

// Columns are max(6 states, 8) = 8 so the row of eight shapes fits. The sheet is 64+8×112 = 960
// wide and 22+8×46+46+16 = 452 high: header, eight style rows, the shape row and its labels.
QImage renderGallery()
{
    constexpr int kLabelWidth = 64;
    constexpr int kHeaderHeight = 22;
    constexpr int kCellWidth = 112;
    constexpr int kCellHeight = 46;
    constexpr int kShapeLabel = 16;
    const QSize buttonSize(96, 32);
    const QColor sheet(192, 192, 192);  // the main window's grey

    // The buttons live in a container of the sheet's colour, as on the main window.
    QWidget container;
    QPalette palette = container.palette();
    palette.setColor(QPalette::Window, sheet);
    container.setPalette(palette);

    const QStringList states = stateNames();
    const int columns = std::max<int>(int(states.size()), 8);
    const int rows = 8;
    QImage out(kLabelWidth + columns * kCellWidth, kHeaderHeight + rows * kCellHeight + kCellHeight + kShapeLabel,
               QImage::Format_RGB32);
    out.fill(sheet);
    QPainter painter(&out);
    painter.setPen(Qt::black);
    // Reorders the arguments into QPainter::drawText(rect, flags, text).
    const auto label = [&](QRect r, const QString& text, int align) { painter.drawText(r, align, text); };

    // Only the six state columns get a header; the last two columns stay empty in style rows and
    // are used only by the shape row.
    for (int c = 0; c < states.size(); ++c)
        label(QRect(kLabelWidth + c * kCellWidth, 0, kCellWidth, kHeaderHeight), states[c], Qt::AlignCenter);

    // Reused for every cell; each renderPairs call overwrites both images.
    Rendered rendered;
    const Picture arrow = arrowPicture();
    // Style cells are centred using the requested button width, (112-96)/2 = 8 pixels in, because
    // a rectangle keeps its size.
    for (int style = 0; style < rows; ++style) {
        const int top = kHeaderHeight + style * kCellHeight;
        label(QRect(4, top, kLabelWidth - 4, buttonSize.height()), QStringLiteral("Style %1").arg(style),
              Qt::AlignLeft | Qt::AlignVCenter);
        for (int c = 0; c < states.size(); ++c) {
            PropertyBag pairs;
            pairs.set(QStringLiteral("BackStyle"), style);
            pairs.set(QStringLiteral("Caption"), QStringLiteral("&Play"));
            pairs.set(QStringLiteral("Image"), QVariant::fromValue(arrow));
            renderPairs(pairs, buttonSize, states[c], &container, rendered);
            painter.drawImage(kLabelWidth + c * kCellWidth + (kCellWidth - buttonSize.width()) / 2, top,
                              rendered.image);
        }
    }

    const int top = kHeaderHeight + rows * kCellHeight;
    label(QRect(4, top, kLabelWidth - 4, buttonSize.height()), QStringLiteral("Shapes"),
          Qt::AlignLeft | Qt::AlignVCenter);
    const Picture badge = badgePicture();
    // Shapes 7 and 8 also get the badge picture. Here the image's own width is used for centring,
    // since shapes may change the size. Shape 3, for example, starts at 64+2×112 = 288.
    for (int shape = 1; shape <= 8; ++shape) {
        PropertyBag pairs;
        pairs.set(QStringLiteral("BackStyle"), 2);
        pairs.set(QStringLiteral("Caption"), QStringLiteral("Go"));
        if (shape >= 7)
            pairs.set(QStringLiteral("Image"), QVariant::fromValue(badge));
        pairs.set(QStringLiteral("Shape"), shape);
        renderPairs(pairs, buttonSize, QStringLiteral("normal"), &container, rendered);
        const int left = kLabelWidth + (shape - 1) * kCellWidth;
        painter.drawImage(left + (kCellWidth - rendered.image.width()) / 2, top, rendered.image);
        // Each label sits 42 pixels below the row's top, in the extra kShapeLabel band added to
        // the sheet's height.
        label(QRect(left, top + kCellHeight - 4, kCellWidth, kShapeLabel), QStringLiteral("Shape %1").arg(shape),
              Qt::AlignCenter);
    }
    return out;
}

}  // namespace vistrelo::buttons::render
