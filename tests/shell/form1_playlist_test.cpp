// Playing a playlist entry whose server wants its own user agent and referrer: the
// headers go with that stream, and only with it.
#include "form1_fixture.h"
#include "playback/player.h"
#include "support/http_test_server.h"
#include "support/stream_server.h"
#include "support/wait.h"

#include <QTimer>

namespace vistrelo::test {
namespace {

// Each test in this fixture gets a local HTTP server that answers a path only when the request
// carries one chosen header with one exact value, so a stream that plays proves that header was
// sent.
class EntryHeaders : public Form1Fixture {
protected:
    HttpTestServer server;
    QByteArray clip;

    // Makes a 160x120 clip in the test folder and reads all of it into clip, so every served path
    // answers with the same bytes; a failed assertion ends SetUp before clip is filled.
    void SetUp() override
    {
        const QString path = folder.file("clip.ts");
        ASSERT_TRUE(makeClip(path, QStringLiteral("160x120"), 20));
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        clip = f.readAll();
    }

    // Answers path with 200 and the clip as an MPEG transport stream; requiredHeader makes the
    // server refuse any request for path that lacks header with exactly value.
    void serve(const QByteArray& path, const QByteArray& header, const QByteArray& value)
    {
        HttpReply reply = HttpReply::answer(200, clip, {{"Content-Type", "video/mp2t"}});
        reply.requiredHeader = {header, value};
        server.on(path, reply);
    }
};

TEST_F(EntryHeaders, StreamServedOnlyWithItsUserAgentPlaysAndTheNextOneGoesWithout)
{
    serve("/ua.ts", "User-Agent", "Special Agent/2.0 (X11; a,b=c)");
    serve("/ref.ts", "Referer", "http://127.0.0.1:9/page");
    const QByteArray root = server.root();
    // The fifth field carries the entry's options, percent-encoded; decoded, the user agent's
    // spaces, slash, parentheses, semicolon, comma and equals sign must come out as the server
    // expects. "Plain" names the same /ua.ts with no options.
    writeCatalogue("Agent;Land`" + root + "/ua.ts```user-agent=Special%20Agent%2F2.0%20%28X11%3B%20a%2Cb%3Dc%29}"
                   "Referred`" + root + "/ref.ts```referrer=http%3A%2F%2F127.0.0.1%3A9%2Fpage}"
                   "Plain`" + root + "/ua.ts``");
    form->Form_Load();
    // Timer7 opens the update window about a second after Form_Load; stopping it keeps that window
    // out of the test.
    form->Timer7->stop();
    loadAndList();

    emit form->lumoButtons_H1[0]->Click();
    WAIT_ASSERT_TRUE_WITHIN(form->ShockwaveFlash1->isPlaying(), 20000);
    EXPECT_EQ(server.requestsFor("/ua.ts").last().header("User-Agent"), "Special Agent/2.0 (X11; a,b=c)");

    emit form->lumoButtons_H1[1]->Click();
    WAIT_ASSERT_TRUE_WITHIN(form->ShockwaveFlash1->isPlaying(), 20000);
    EXPECT_EQ(server.requestsFor("/ref.ts").last().header("Referer"), "http://127.0.0.1:9/page");

    // The same address without the entry's headers is refused by the server.
    const qsizetype before = server.requestsFor("/ua.ts").size();
    emit form->lumoButtons_H1[2]->Click();
    WAIT_ASSERT_TRUE_WITHIN(server.requestsFor("/ua.ts").size() > before, 20000);
    EXPECT_NE(server.requestsFor("/ua.ts").last().header("User-Agent"), "Special Agent/2.0 (X11; a,b=c)");
    // The server refuses the plain request, so the player shows its notice and does not play.
    WAIT_EXPECT_TRUE_WITHIN(form->ShockwaveFlash1->noticeShown(), 20000);
    EXPECT_FALSE(form->ShockwaveFlash1->isPlaying());
}

// The server needs Origin, so playing proves it was sent; Cookie's comma and space must survive
// decoding, while a value holding an encoded line break and a name with a space must be dropped
// whole.
TEST_F(EntryHeaders, FurtherHeadersGoWithTheStreamAndOnesWithLineBreaksDoNot)
{
    serve("/origin.ts", "Origin", "http://127.0.0.1:9");
    const QByteArray root = server.root();
    // As the conversion writes an address suffix "|Origin=...&Cookie=...&X-Bad=...".
    writeCatalogue("Origin`" + root + "/origin.ts```http-header=Origin:http%3A%2F%2F127.0.0.1%3A9"
                   "&http-header=Cookie:a%3D1%2C%20b%3D2&http-header=X-Bad:v%0D%0AInjected%3A%201"
                   "&http-header=Bad%20Name:v");
    form->Form_Load();
    form->Timer7->stop();
    loadAndList();

    emit form->lumoButtons_H1[0]->Click();
    WAIT_ASSERT_TRUE_WITHIN(form->ShockwaveFlash1->isPlaying(), 20000);
    const HttpRequest request = server.requestsFor("/origin.ts").last();
    EXPECT_EQ(request.header("Cookie"), "a=1, b=2");
    // "Bad" is checked as well, so a name cut at its space is not sent either.
    for (const QByteArray name : {"X-Bad", "Injected", "Bad Name", "Bad"})
        EXPECT_TRUE(request.header(name).isEmpty()) << name.constData();
}

}  // namespace
}  // namespace vistrelo::test
