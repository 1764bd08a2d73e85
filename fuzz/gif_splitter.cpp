// The animated GIF splitter on raw file bytes: the cut itself with its fixed-place fields,
// then the update window's whole LoadAniGif path (frame files, decoding, image boxes) and
// a round of the animation over what it built.
#include "fuzz_support.h"
#include "update/catalogue_host.h"
#include "update/form5.h"
#include "update/gif_splitter.h"

#include <QFile>
#include <QTimer>
#include <cstddef>
#include <cstdint>

namespace upd = vistrelo::update;
using vistrelo::fuzz::fail;

namespace {

const QString kGifFile = QStringLiteral("progress_bar.gif");
const QByteArrayView kMarker(upd::kFrameMarker, sizeof upd::kFrameMarker);

class NoCatalogue final : public CatalogueHost {
public:
    void loadChannelsFromFile() override {}
    void loadChannels(bool&) override {}
};

// One update window for the whole run, as the program keeps it: every call reuses element
// 0 and first removes the elements of the call before. Like the application, it stays.
Form5& updateWindow()
{
    static NoCatalogue host;
    static Form5* form = new Form5(host);
    return *form;
}

// Header and bodies lie end to end from the start of the file, each body starting at a
// marker's 0xF9 and all but the last ending with the next marker's 0x21.
void checkPieces(const QByteArray& bytes, const upd::GifPieces& pieces)
{
    FUZZ_CHECK(pieces.header.endsWith(QByteArrayView("\x00\x21", 2)));
    QByteArray joined = pieces.header;
    for (qsizetype k = 0; k < pieces.bodies.size(); ++k) {
        const QByteArray& body = pieces.bodies[k];
        FUZZ_CHECK(body.startsWith('\xF9'));
        FUZZ_CHECK(k + 1 == pieces.bodies.size() || body.endsWith('\x21'));
        FUZZ_CHECK(!upd::frameRect(body) || upd::frameOffset(body) == upd::frameRect(body)->topLeft());
        FUZZ_CHECK(!upd::frameOffset(body) || upd::frameDelayMs(body));
        joined += body;
    }
    FUZZ_CHECK(bytes.startsWith(joined));
    FUZZ_CHECK(joined.size() >= bytes.size() - 2);
    FUZZ_CHECK(pieces.bodies.size() <= bytes.count(kMarker));
    FUZZ_CHECK(pieces.bodies.size() + 1 >= bytes.count(kMarker));
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char*** argv)
{
    vistrelo::fuzz::startApplication((*argv)[0]);
    vistrelo::fuzz::messages();
    updateWindow();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    const std::optional<upd::GifPieces> pieces = upd::splitAnimatedGif(bytes);
    FUZZ_CHECK(pieces.has_value() == bytes.contains(kMarker));
    if (pieces)
        checkPieces(bytes, *pieces);

    const vistrelo::fuzz::InScratchFolder folder;
    QFile file(kGifFile);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size())
        fail("cannot write the GIF file", file.errorString());
    file.close();

    Form5& form = updateWindow();
    const int shownBefore = vistrelo::fuzz::messages().shown;
    form.LoadAniGif(kGifFile, form.AnimatedGIF);
    if (vistrelo::fuzz::messages().shown != shownBefore) {
        // A failed split leaves the animation off.
        FUZZ_CHECK(!form.AnimationTimer->isActive());
        return 0;
    }

    const int count = form.AnimatedGIF.Count();
    FUZZ_CHECK(count == (pieces ? pieces->bodies.size() : 1));
    FUZZ_CHECK(form.curFrame == 0 && form.lastFrame == count - 1);
    FUZZ_CHECK(!QFile::exists(QStringLiteral("tmp.gif")));
    for (int k = 0; k < count; ++k) {
        const ImageBox* box = form.AnimatedGIF[k];
        FUZZ_CHECK(box && !box->Picture().isNull());
        FUZZ_CHECK(upd::animationInterval(box->Tag).has_value());
    }

    // Once round the cycle and back to frame 0 alone.
    for (int tick = 0; tick < count; ++tick) {
        form.AnimationTimer_Timer();
        FUZZ_CHECK(form.curFrame == (tick + 1) % count);
    }
    for (int k = 1; k < count; ++k)
        FUZZ_CHECK(form.AnimatedGIF[k]->isHidden());
    return 0;
}
