#include "window/kept_geometry.h"

#include "window/window_fields.h"

#include <QStringList>
#include <algorithm>

namespace vistrelo::window {
namespace {

// Beyond any desktop: a value out here was not written by the program.
constexpr int kFarthest = 1 << 20;

// How much of the top edge must lie on a work area for the window to be reachable there.
constexpr int kReachableEdge = 40;

}  // namespace

QString geometryText(const QRect& client)
{
    return QStringLiteral("%1,%2,%3,%4").arg(client.x()).arg(client.y()).arg(client.width()).arg(client.height());
}

std::optional<QRect> geometryFromText(const QString& text)
{
    const QStringList parts = text.split(u',');
    if (parts.size() != 4)
        return std::nullopt;
    int values[4] = {};
    for (int i = 0; i < 4; ++i) {
        bool ok = false;
        values[i] = parts[i].trimmed().toInt(&ok);
        if (!ok || values[i] < -kFarthest || values[i] > kFarthest)
            return std::nullopt;
    }
    if (values[2] <= 0 || values[3] <= 0)
        return std::nullopt;
    return QRect(values[0], values[1], values[2], values[3]);
}

QRect keptGeometry(const WindowFields& fields, bool maximized, const QRect& client, const QRect& beforeFullScreen,
                   int compactStep)
{
    QRect kept = fields.inFullScreen ? beforeFullScreen : client;
    // A maximized window keeps its width through the compact view; its normal geometry is
    // whatever it was before.
    if (fields.compactView && !maximized)
        kept.setWidth(kept.width() + compactStep);
    return kept;
}

QRect placeOnScreens(const QRect& kept, const QList<QRect>& available)
{
    if (available.isEmpty())
        return kept;
    const QRect topEdge(kept.x(), kept.y(), kept.width(), 1);
    const auto reachable = std::find_if(available.begin(), available.end(), [&](const QRect& area) {
        return area.intersected(topEdge).width() >= std::min(kReachableEdge, kept.width());
    });
    const QRect area = reachable != available.end() ? *reachable : available.first();
    return {reachable != available.end() ? kept.topLeft() : area.topLeft(), kept.size().boundedTo(area.size())};
}

}  // namespace vistrelo::window
