// The button's persistence loader on outside text: "Key=Value" lines parsed into a property
// bag, restored with ReadProperties on a button in a container window, and rendered in
// every state the button can show. What it then saves restores to the same saved pairs.
//
// Lines starting with "@" set up the run instead of the bag: "@size=WxH" (pixels).
// Pictures are named by file: pic.bmp, pic.gif, pic.png, pic.jpg, pic.ico, pic.cur and
// wide.bmp lie in the working folder the input is loaded in.
#include "buttons/lumo_buttons_h.h"
#include "buttons/lumo_probe.h"
#include "fuzz_support.h"

#include <QBuffer>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QRegularExpression>
#include <QWidget>
#include <cstddef>
#include <cstdint>
#include <memory>

namespace btn = vistrelo::buttons;
using vistrelo::fuzz::fail;

namespace {

constexpr int kMaxWidth = 400;
constexpr int kMaxHeight = 200;

// Qt reads GIF but does not write it: a small one by hand, an ellipse of colour 1 on a
// key colour 0, coded as literal 4-bit LZW codes with a clear code before every six.
QByteArray ellipseGif(int w, int h)
{
    QByteArray out("GIF89a");
    const auto word = [&](int v) { out += char(v & 0xFF); out += char(v >> 8); };
    word(w);
    word(h);
    out += QByteArray("\xF2\x00\x00", 3);
    out += QByteArray("\x00\xFF\x00\xC8\x1E\x1E", 6);  // green key, red content
    out += QByteArray(18, '\0');
    out += char(0x2C);
    word(0);
    word(0);
    word(w);
    word(h);
    out += QByteArray("\x00\x03", 2);
    QList<int> codes;
    for (int i = 0; i < w * h; ++i) {
        if (i % 6 == 0)
            codes.append(8);
        const double dx = (i % w + 0.5 - w / 2.0) / (w / 2.0 - 2);
        const double dy = (i / w + 0.5 - h / 2.0) / (h / 2.0 - 2);
        codes.append(dx * dx + dy * dy <= 1 ? 1 : 0);
    }
    codes.append(9);
    QByteArray data;
    for (qsizetype i = 0; i < codes.size(); i += 2)
        data += char(codes[i] | ((i + 1 < codes.size() ? codes[i + 1] : 0) << 4));
    for (qsizetype i = 0; i < data.size(); i += 255) {
        const QByteArray block = data.mid(i, 255);
        out += char(block.size());
        out += block;
    }
    out += QByteArray("\x00\x3B", 2);
    return out;
}

void writeFile(const QString& name, const QByteArray& bytes)
{
    QFile file(name);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        fail("cannot write a picture", name);
}

// Pictures with a key-colour border around content, as the shaped buttons expect.
void writePictures()
{
    QImage bitmap(24, 16, QImage::Format_RGB32);
    bitmap.fill(qRgb(0, 255, 0));
    {
        QPainter p(&bitmap);
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(200, 30, 30));
        p.drawEllipse(QRect(3, 2, 18, 12));
    }
    QImage wide = bitmap.scaled(96, 20);
    QImage icon(16, 16, QImage::Format_ARGB32);
    icon.fill(Qt::transparent);
    {
        QPainter p(&icon);
        p.setBrush(QColor(0, 0, 200));
        p.drawRect(QRect(2, 2, 11, 11));
    }
    for (const char* name : {"pic.bmp", "pic.png", "pic.jpg"}) {
        if (!bitmap.save(QString::fromLatin1(name)))
            fail("cannot write a picture", QString::fromLatin1(name));
    }
    if (!wide.save(QStringLiteral("wide.bmp")))
        fail("cannot write a picture", QStringLiteral("wide.bmp"));
    writeFile(QStringLiteral("pic.gif"), ellipseGif(24, 16));

    QByteArray ico;
    QBuffer buffer(&ico);
    if (!buffer.open(QIODevice::WriteOnly) || !icon.save(&buffer, "ICO"))
        fail("cannot write the icon");
    writeFile(QStringLiteral("pic.ico"), ico);
    // A cursor file is an icon file of type 2.
    ico[2] = 2;
    writeFile(QStringLiteral("pic.cur"), ico);
}

struct Input {
    btn::PropertyBag bag;
    QSize size{100, 30};
};

Input parse(const std::uint8_t* data, std::size_t size)
{
    static const QRegularExpression sizeLine(QStringLiteral("^@size=(\\d{1,3})x(\\d{1,3})$"));
    Input in;
    const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size));
    for (QString line : text.split(u'\n')) {
        if (line.endsWith(u'\r'))
            line.chop(1);
        if (line.startsWith(u'@')) {
            const QRegularExpressionMatch m = sizeLine.match(line);
            if (m.hasMatch())
                in.size = QSize(qBound(1, m.captured(1).toInt(), kMaxWidth), qBound(1, m.captured(2).toInt(), kMaxHeight));
            continue;
        }
        btn::PropertyBag::parsePair(line, in.bag);
    }
    return in;
}

// The surface the window shows matches the button, and its region lies inside it (regions
// are built one pixel wider and higher, as the platform's region calls exclude that edge).
void checkSurface(lumoButtons_H& button)
{
    const btn::LumoProbe probe(button);
    const QImage& surface = probe.surface();
    if (surface.size() != button.size())
        fail("surface and button differ in size",
             QStringLiteral("%1x%2 / %3x%4")
                 .arg(surface.width()).arg(surface.height()).arg(button.width()).arg(button.height()));
    const QRect bounds = button.rect().adjusted(0, 0, 1, 1);
    FUZZ_CHECK(button.mask().isEmpty() || bounds.contains(button.mask().boundingRect()));
}

// Every look: as restored, hovered, pressed, as the window's default, disabled, checked.
void renderStates(lumoButtons_H& button)
{
    btn::LumoProbe probe(button);
    button.Refresh();
    checkSurface(button);
    probe.setStateFlags(probe.stateFlags() | btn::LumoProbe::kOver);
    probe.setHovering(true);
    button.Refresh();
    probe.setStateFlags(probe.stateFlags() | btn::LumoProbe::kPressed);
    probe.setHeld(true);
    button.Refresh();
    checkSurface(button);
    probe.setStateFlags(0);
    probe.setHovering(false);
    probe.setHeld(false);
    button.setDisplayAsDefault(true);
    button.setEnabled(false);
    button.Refresh();
    button.setEnabled(true);
    if (button.Mode() != btn::ButtonMode::Command)
        button.setValue(!button.Value());
    button.Refresh();
    checkSurface(button);
    // And once through the widget's own paint event.
    if (button.grab().isNull() && !button.size().isEmpty())
        fail("the button paints nothing");
}

btn::PropertyBag saved(const lumoButtons_H& button)
{
    btn::PropertyBag bag;
    button.WriteProperties(bag);
    return bag;
}

bool sameBag(const btn::PropertyBag& a, const btn::PropertyBag& b, QString* differs)
{
    if (a.keys() != b.keys()) {
        *differs = a.keys().join(u',') + QStringLiteral(" / ") + b.keys().join(u',');
        return false;
    }
    for (const QString& key : a.keys()) {
        if (a.ReadProperty(key) != b.ReadProperty(key)) {
            *differs = key + QStringLiteral(": ") + a.ReadProperty(key).toString() + QStringLiteral(" / ")
                + b.ReadProperty(key).toString();
            return false;
        }
    }
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char*** argv)
{
    vistrelo::fuzz::startApplication((*argv)[0]);
    vistrelo::fuzz::messages();
    const vistrelo::fuzz::InScratchFolder folder;
    writePictures();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const vistrelo::fuzz::InScratchFolder folder;
    const Input in = parse(data, size);

    QWidget window;
    auto* button = new lumoButtons_H(&window);
    button->resize(in.size);
    button->ReadProperties(in.bag);
    renderStates(*button);

    // Saved, restored into a fresh button in a window of its own (an option button would
    // otherwise join the first one's group) and saved again: the same pairs.
    const btn::PropertyBag first = saved(*button);
    QWidget otherWindow;
    auto* restored = new lumoButtons_H(&otherWindow);
    restored->resize(in.size);
    restored->ReadProperties(first);
    QString differs;
    if (!sameBag(first, saved(*restored), &differs))
        fail("saved pairs restore differently", differs);
    restored->Refresh();
    checkSurface(*restored);
    return 0;
}
