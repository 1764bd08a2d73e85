/*
 * Tests the button render tool two ways: in process, through the render namespace's
 * parseArguments, renderButton and renderGallery, and as a separate program started from the
 * LUMO_RENDER_PATH macro. Parsing turns Key=Value words into the request's property pairs, and
 * options into size, state, picture and output paths. renderButton then fills a Rendered image and
 * mask from that Request, and reports any failure through its error string. In every mask checked
 * here, pixels outside the button's shape are white and pixels inside are black.
 */
#include "button_fixture.h"
#include "render.h"

#include <QProcess>
#include <QSet>
#include <QTemporaryDir>

namespace vistrelo::test {
namespace {

namespace render = buttons::render;

render::Request parse(const QStringList& arguments)
{
    render::Request request;
    QString error;
    // EXPECT rather than ASSERT: a parse failure is recorded, but the partly filled request is
    // still returned, so the calling test goes on and reports its own mismatches.
    EXPECT_TRUE(render::parseArguments(arguments, request, error)) << error.toStdString();
    return request;
}

TEST(LumoRenderArguments, PairsAndOptions)
{
    const render::Request r = parse({"BackStyle=2", "Caption=Play now", "--size", "120x40", "--state", "hover",
                                     "--picture", "p.bmp", "-o", "out.png", "--mask", "m.png"});
    // The pairs keep the order they were given in, and the lookup below uses lowercase "caption"
    // for the key written "Caption", so ReadProperty finds a key regardless of case.
    EXPECT_EQ(r.pairs.keys(), (QStringList{"BackStyle", "Caption"}));
    EXPECT_EQ(r.pairs.ReadProperty("caption").toString(), "Play now");
    EXPECT_EQ(r.size, QSize(120, 40));
    EXPECT_EQ(r.state, "hover");
    EXPECT_EQ(r.picture, "p.bmp");
    EXPECT_EQ(r.output, "out.png");
    EXPECT_EQ(r.maskOutput, "m.png");
}

TEST(LumoRenderArguments, MisuseIsReported)
{
    // Each list breaks one rule: a size without the WxH form, a zero dimension, an unknown state,
    // an unknown option, an option with no value, a bare word with no '=', --gallery mixed with
    // property pairs, and --gallery with no file.
    const QStringList bad[] = {
        {"--size", "100"}, {"--size", "0x30"}, {"--state", "sleepy"}, {"--frobnicate"}, {"-o"}, {"NoEquals"},
        {"--gallery", "g.png", "BackStyle=2"}, {"--gallery"},
    };
    for (const QStringList& arguments : bad) {
        render::Request request;
        QString error;
        EXPECT_FALSE(render::parseArguments(arguments, request, error)) << arguments.join(' ').toStdString();
        // A rejection must also explain itself; a false return with an empty error fails here.
        EXPECT_FALSE(error.isEmpty());
    }
}

TEST(LumoRender, SlantedGradientButtonAndItsMask)
{
    // Shape=1 is the slanted-left shape. 12632256 and 255 are the decimal forms of 0xC0C0C0 and
    // 0x0000FF, the colours the expected gradient is built from below.
    const render::Request request =
        parse({"BackStyle=2", "Shape=1", "Caption=Play", "Gradient=3", "cBack=12632256", "cGradient=255", "--size",
               "100x30"});
    render::Rendered rendered;
    QString error;
    ASSERT_TRUE(render::renderButton(request, rendered, error)) << error.toStdString();
    ASSERT_EQ(rendered.image.size(), QSize(100, 30));
    ASSERT_EQ(rendered.mask.size(), QSize(100, 30));
    // The left edge slants: the bottom-left corner is outside, the top-left inside.
    EXPECT_EQ(rendered.mask.pixel(0, 29), qRgb(255, 255, 255));
    EXPECT_EQ(rendered.mask.pixel(0, 0), qRgb(0, 0, 0));
    EXPECT_EQ(rendered.mask.pixel(99, 15), qRgb(0, 0, 0));
    // The gradient runs down from the face; its first rows lie under the bevel.
    const auto gradient = buttons::GradientColors(buttons::Shade(0xC0C0C0, 48, true), buttons::Shade(255, 48, true), 30);
    EXPECT_EQ(pixelAt(rendered.image, 90, 3), gradient[3]);
    EXPECT_EQ(pixelAt(rendered.image, 90, 26), gradient[26]);
}

TEST(LumoRender, StatesChangeTheLook)
{
    QMap<QString, QImage> looks;
    // Renders the same style-7 button once in every state the tool knows, keyed by state name, so
    // the looks can be compared afterwards.
    for (const QString& state : render::stateNames()) {
        render::Request request = parse({"BackStyle=7", "cBack=12632256", "--state", state});
        render::Rendered rendered;
        QString error;
        ASSERT_TRUE(render::renderButton(request, rendered, error)) << error.toStdString();
        looks[state] = rendered.image;
    }
    // 0x717170 and 0x8B9190 are style 7's pressed and checked faces, as FaceColoursPerStyle in
    // style_render_test.cpp also expects.
    EXPECT_EQ(pixelAt(looks["pressed"], 50, 5), 0x717170);
    EXPECT_EQ(pixelAt(looks["checked"], 50, 5), 0x8B9190);
    EXPECT_NE(looks["normal"], looks["pressed"]);
}

TEST(LumoRender, CustomShapeFromAPictureFile)
{
    QTemporaryDir dir;
    const QString file = dir.filePath("shape.bmp");
    // The picture is 20 x 10, with content in the block at (5, 2) of size 10 x 6 and key colour
    // elsewhere.
    ASSERT_TRUE(framedBitmap(QSize(20, 10), QRect(5, 2, 10, 6)).image().save(file, "BMP"));
    render::Request request = parse({"Shape=7", "--size", "40x40", "--picture", file});
    render::Rendered rendered;
    QString error;
    ASSERT_TRUE(render::renderButton(request, rendered, error)) << error.toStdString();
    // A 40 x 40 request with a 20 x 10 picture becomes 40 x 20, keeping the 2:1 proportions.
    // Stretched by 2, the content spans x 10 to 29 and y 4 to 15, so (9, 10) lies outside and (10,
    // 10) and (20, 10) lie inside.
    ASSERT_EQ(rendered.mask.size(), QSize(40, 20));
    EXPECT_EQ(rendered.mask.pixel(0, 0), qRgb(255, 255, 255));
    EXPECT_EQ(rendered.mask.pixel(20, 10), qRgb(0, 0, 0));
    EXPECT_EQ(rendered.mask.pixel(9, 10), qRgb(255, 255, 255));
    EXPECT_EQ(rendered.mask.pixel(10, 10), qRgb(0, 0, 0));

    // The same request with a missing file must fail, and the error must name that file.
    request.picture = dir.filePath("missing.bmp");
    EXPECT_FALSE(render::renderButton(request, rendered, error));
    EXPECT_TRUE(error.contains("missing.bmp"));
}

TEST(LumoRender, CommandLineWritesBothPngs)
{
    QTemporaryDir dir;
    QProcess tool;
    tool.start(QStringLiteral(LUMO_RENDER_PATH),
               {"BackStyle=2", "Shape=4", "Caption=Go", "--size", "60x40", "-o", dir.filePath("b.png"), "--mask",
                dir.filePath("m.png")});
    // Each run may take up to 30 seconds; a hang fails the assertion instead of blocking the
    // suite.
    ASSERT_TRUE(tool.waitForFinished(30000));
    EXPECT_EQ(tool.exitCode(), 0) << tool.readAllStandardError().toStdString();
    const QImage image(dir.filePath("b.png"));
    const QImage mask(dir.filePath("m.png"));
    EXPECT_EQ(image.size(), QSize(60, 40));
    ASSERT_EQ(mask.size(), QSize(60, 40));
    EXPECT_EQ(mask.pixel(0, 0), qRgb(255, 255, 255));
    EXPECT_EQ(mask.pixel(30, 20), qRgb(0, 0, 0));

    QProcess gallery;
    gallery.start(QStringLiteral(LUMO_RENDER_PATH), {"--gallery", dir.filePath("g.png")});
    ASSERT_TRUE(gallery.waitForFinished(30000));
    EXPECT_EQ(gallery.exitCode(), 0) << gallery.readAllStandardError().toStdString();
    EXPECT_FALSE(QImage(dir.filePath("g.png")).isNull());

    QProcess misuse;
    misuse.start(QStringLiteral(LUMO_RENDER_PATH), {"--state", "sleepy", "-o", dir.filePath("x.png")});
    ASSERT_TRUE(misuse.waitForFinished(30000));
    // Misuse exits with code 2, and the output file must not exist, so argument errors stop the
    // tool before it writes anything.
    EXPECT_EQ(misuse.exitCode(), 2);
    EXPECT_FALSE(QFile::exists(dir.filePath("x.png")));
}

TEST(LumoRender, GalleryShowsEveryStyleStateAndShape)
{
    const QImage sheet = render::renderGallery();
    ASSERT_FALSE(sheet.isNull());
    // Scans every pixel of the sheet once and keeps only the distinct colours; each expected
    // colour needs to appear only somewhere on the sheet.
    QSet<Colour> colours;
    for (int y = 0; y < sheet.height(); ++y)
        for (int x = 0; x < sheet.width(); ++x)
            colours.insert(pixelAt(sheet, x, y));
    // Style 2's outer ring, its orange hover and blue default rings, style 7's pressed face
    // and style 3's focus frame are all on the sheet.
    for (const Colour c : {0x733C00, 0x8CDBFF, 0xF7D7BD, 0x717170, 0xCC9999})
        EXPECT_TRUE(colours.contains(c)) << std::hex << c;
}

}  // namespace
}  // namespace vistrelo::test
