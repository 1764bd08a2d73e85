// Times what a channel button does with a caption of growing size, as a list service could
// send it: setting the caption (layout and drawing) and one full redraw and repaint, as in
// the main window's list.
#include "buttons/lumo_buttons_h.h"

#include <QApplication>
#include <QImage>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <vector>

namespace {

double medianMs(int runs, const std::function<void()>& step)
{
    std::vector<double> ms;
    for (int i = 0; i < runs; ++i) {
        const auto start = std::chrono::steady_clock::now();
        step();
        ms.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
    }
    std::sort(ms.begin(), ms.end());
    return ms[ms.size() / 2];
}

}  // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    lumoButtons_H button;
    button.resize(150, 33);
    button.show();
    QApplication::processEvents();
    QImage image(button.size(), QImage::Format_ARGB32_Premultiplied);
    const QString word = QStringLiteral("Channel ");
    for (const qsizetype size : {qsizetype(32), qsizetype(1) << 10, qsizetype(64) << 10, qsizetype(1) << 20}) {
        const QString caption = word.repeated(size / word.size() + 1).left(size);
        const QString solid(size, u'W');
        const int runs = size >= (qsizetype(64) << 10) ? 5 : 50;
        for (const auto& [kind, text] : {std::pair{"words", caption}, std::pair{"one word", solid}}) {
            const double set = medianMs(runs, [&] {
                button.setCaption(QString());
                button.setCaption(text);
            });
            const double paint = medianMs(runs, [&] {
                button.Refresh();
                button.render(&image);
            });
            std::printf("caption %8lld chars (%-8s)  set %8.3f ms  repaint %8.3f ms  (median of %d)\n",
                        static_cast<long long>(size), kind, set, paint, runs);
        }
    }
    return 0;
}
