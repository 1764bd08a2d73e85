#include "render.h"

#include "buttons/lumo_buttons_h.h"
#include "buttons/lumo_probe.h"
#include "buttons/picture.h"

#include <QRegularExpression>

namespace vistrelo::buttons::render {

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
        "Builds one button from saved property pairs (for example BackStyle=2 Shape=1\n"
        "Caption=Play Gradient=3 cBack=12632256) and renders it offscreen.\n"
        "STATE is one of: %1 (default normal).\n"
        "--picture gives the button its Image; --mask writes the window region,\n"
        "black inside and white outside.\n")
        .arg(stateNames().join(QStringLiteral(", ")));
}

bool parseArguments(const QStringList& arguments, Request& request, QString& error)
{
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
        } else if (arg.startsWith(QLatin1Char('-'))) {
            error = QStringLiteral("unknown option %1").arg(arg);
            return false;
        } else if (!PropertyBag::parsePair(arg, request.pairs, &error)) {
            return false;
        }
    }
    return true;
}

namespace {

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
        if (button.Mode() == 0)
            button.setMode(1);  // only check boxes and option buttons can be checked
        button.setValue(true);
    }
    probe.redraw();
}

}  // namespace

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

    lumoButtons_H button;
    button.resize(request.size);
    button.ReadProperties(pairs);
    applyState(button, request.state);

    const LumoProbe probe(button);
    const QImage& surface = probe.surface();
    const QRegion region = probe.windowRegion().isEmpty() ? QRegion(surface.rect()) : probe.windowRegion();
    const QRgb outside = toQRgb(probe.containerBackColor());

    rendered.image = QImage(surface.size(), QImage::Format_RGB32);
    rendered.mask = QImage(surface.size(), QImage::Format_RGB32);
    for (int y = 0; y < surface.height(); ++y) {
        for (int x = 0; x < surface.width(); ++x) {
            const bool inside = region.contains(QPoint(x, y));
            rendered.image.setPixel(x, y, inside ? surface.pixel(x, y) : outside);
            rendered.mask.setPixel(x, y, inside ? qRgb(0, 0, 0) : qRgb(255, 255, 255));
        }
    }
    return true;
}

}  // namespace vistrelo::buttons::render
