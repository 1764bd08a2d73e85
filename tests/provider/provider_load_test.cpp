// The provider's load against a stand-in provider on loopback: the account states, the
// channels as catalogue text, wrong-typed fields, 50,000 streams, and the list's bounds.
#include "catalogue/channel_tables.h"
#include "catalogue/m3u_playlist.h"
#include "provider/provider_load.h"
#include "support/standin_provider.h"
#include "support/wait.h"
#include "support/warning_recorder.h"

#include <QSignalSpy>
#include <gtest/gtest.h>

namespace vistrelo::test {
namespace {

namespace prov = provider;
namespace cat = catalogue;
using namespace std::chrono_literals;

// Drives ProviderLoad against a StandInProvider served on loopback and checks the LoadResult it
// emits through finished. The cases cover account refusals and their notices, the conversion of
// categories and streams into catalogue records, malformed stream entries being skipped, answers
// that are not the API, a 50,000-stream list loaded back into the channel tables, and the download
// limits under slow, silent or oversized replies. LoadRun keeps the provider, the load and the
// last result together, and each run clears the result, starts the load and waits for finished.
// Notices and logged warnings are checked to hold no password.
const QString kUser = QStringLiteral("viewer");
// The & and + in the password make encoding mistakes visible; "s3cr%26t" below is the start of its
// query-encoded form.
const QString kPassword = QStringLiteral("s3cr&t+Pass!");

// Each test or case builds a fresh LoadRun and changes the provider's fields before calling run.
struct LoadRun {
    StandInProvider provider{kUser, kPassword};
    prov::ProviderLoad load;
    std::optional<prov::LoadResult> result;

    LoadRun()
    {
        // A fixed day makes the expiry checks and the "active until" notice independent of the
        // clock.
        load.setToday(QDate(2026, 12, 14));
        // finished stores the result in the struct, and run polls until it is set.
        QObject::connect(&load, &prov::ProviderLoad::finished, [this](const prov::LoadResult& r) { result = r; });
    }
    // The login points at the provider's loopback address, and the password can be replaced to
    // test a refusal.
    prov::Login login(const QString& password = kPassword) const
    {
        return {QUrl(provider.address()), kUser, password};
    }
    bool run(const QString& password = kPassword, int timeoutMs = 60000)
    {
        // Reset so that a second run on the same LoadRun waits for its own result instead of
        // returning at once with the previous one.
        result.reset();
        load.start(login(password));
        // Returns false on timeout, which the tests assert against; the result is then still
        // unset.
        return waitUntil([&] { return result.has_value(); }, timeoutMs);
    }
};

// Each way a provider turns the login down ends the load with its own line, and the
// password never appears in it.
TEST(ProviderLoad, AccountStatesEndTheLoadWithTheirOwnLine)
{
    // A case names the provider's account kind, whether the wrong password is sent, and the
    // expected loaded flag and notice.
    struct Case {
        const char* name;
        StandInProvider::AccountKind kind;
        bool wrongPassword;
        bool loaded;
        QString notice;
    };
    const Case cases[] = {
        {"active", StandInProvider::AccountKind::Active, false, true,
         QStringLiteral("Account active until 3 March 2027 \u00b7 2 connections")},
        {"wrong password", StandInProvider::AccountKind::Active, true, false,
         QStringLiteral("The provider refused the user name or the password. The saved list is used.")},
        {"expired", StandInProvider::AccountKind::Expired, false, false,
         QStringLiteral("The provider account expired on 3 March 2027. The saved list is used.")},
        {"disabled", StandInProvider::AccountKind::Disabled, false, false,
         QStringLiteral("The provider account is disabled. The saved list is used.")},
        {"HTML instead of JSON", StandInProvider::AccountKind::Html, false, false,
         QStringLiteral("The server did not answer as a TV provider. The saved list is used.")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LoadRun run;
        run.provider.account = c.kind;
        ASSERT_TRUE(run.run(c.wrongPassword ? QStringLiteral("wrong") : kPassword));
        EXPECT_EQ(run.result->loaded, c.loaded);
        EXPECT_EQ(run.result->notice, c.notice);
        // get_live_streams is requested once when the account passes and never when it is refused,
        // so a refused account never fetches the list.
        EXPECT_EQ(run.provider.requestsFor(QStringLiteral("get_live_streams")), c.loaded ? 1 : 0);
    }
}

TEST(ProviderLoad, AnEndDateThatPassedIsExpiredWhateverTheStatusSays)
{
    LoadRun run;
    run.provider.expires = 1700000000;  // November 2023
    run.provider.connections = 1;
    ASSERT_TRUE(run.run());
    EXPECT_FALSE(run.result->loaded);
    // The end date alone decides the state here: a past date gives Expired and the list is not
    // loaded.
    EXPECT_EQ(run.result->account.state, prov::AccountState::Expired);

    run.provider.expires = 0;  // no end date
    ASSERT_TRUE(run.run());
    EXPECT_TRUE(run.result->loaded);
    // With no end date the notice has no "until" part, and a single connection takes the singular
    // word.
    EXPECT_EQ(run.result->notice, QStringLiteral("Account active \u00b7 1 connection"));
}

TEST(ProviderLoad, ChannelsComeInTheProvidersOrderWithGroupLogoAndGuideId)
{
    LoadRun run;
    // Category ids come as both a string and a number, and one category name contains ";", which
    // separates name from group in the catalogue.
    run.provider.categories = R"([{"category_id":"7","category_name":"News","parent_id":0},
                                  {"category_id":8,"category_name":"Sport; Live","parent_id":0}])";
    run.provider.streams = R"([
        {"num":2,"name":"Second","stream_id":21,"stream_icon":"http://l.example/2.png","epg_channel_id":"two.uk","category_id":"8"},
        {"num":1,"name":"First `}","stream_id":"20","stream_icon":"","epg_channel_id":null,"category_id":"7"},
        {"num":3,"name":"Nowhere","stream_id":22,"category_id":"99"}])";
    ASSERT_TRUE(run.run());
    ASSERT_TRUE(run.result->loaded);
    // Records are split on '}' and fields on '`'. The first field is "name;group", the second the
    // provider: address, and the rest carries the extras.
    const QStringList records = run.result->catalogue.split(u'}');
    ASSERT_EQ(records.size(), 3);
    // "First" leads because records follow num, not the order of the answer. Its backtick and
    // brace become ' and ) so they cannot split a field or a record, and the empty icon and null
    // guide id leave the extras empty.
    EXPECT_EQ(records[0], QStringLiteral("First ');News`provider:live/20.ts``"));
    // The ";" inside the category name becomes "," so only one separator stands between name and
    // group.
    EXPECT_EQ(records[1].section(u'`', 0, 2), QStringLiteral("Second;Sport, Live`provider:live/21.ts`"));
    const cat::ChannelExtras extras = cat::parseExtras(records[1].section(u'`', 4));
    EXPECT_EQ(extras.tvgId, "two.uk");
    EXPECT_EQ(extras.tvgLogo, "http://l.example/2.png");
    // An unknown category id gives no group, so the name carries no ";".
    EXPECT_EQ(records[2], QStringLiteral("Nowhere`provider:live/22.ts``"));
    // Stream addresses use the provider: scheme, so the catalogue holds neither the user nor the
    // password.
    EXPECT_FALSE(run.result->catalogue.contains(kPassword));
    EXPECT_FALSE(run.result->catalogue.contains(kUser));

    // Without "ts" among the account's formats the streams play as HLS.
    run.provider.formats = {QStringLiteral("m3u8")};
    ASSERT_TRUE(run.run());
    // With m3u8 only, the same channel's address ends in .m3u8 instead of .ts.
    EXPECT_TRUE(run.result->catalogue.startsWith(QStringLiteral("First ');News`provider:live/20.m3u8`")));
}

// A field of the wrong type costs that channel alone.
TEST(ProviderLoad, AFieldOfTheWrongTypeSkipsOnlyItsChannel)
{
    // Each entry has one field of the wrong type or value: a non-string or empty name, a stream_id
    // that is not a whole number, text num, an icon array, a numeric guide id or a boolean
    // category. The last two are not objects at all.
    const char* const wrong[] = {
        R"({"num":1,"name":5,"stream_id":30})",
        R"({"num":1,"name":"No id","stream_id":"abc"})",
        R"({"num":1,"name":"Id object","stream_id":{"id":1}})",
        R"({"num":1,"name":"Fraction","stream_id":1.5})",
        R"({"num":"first","name":"Num text","stream_id":31})",
        R"({"num":1,"name":"Icon array","stream_id":32,"stream_icon":["x"]})",
        R"({"num":1,"name":"Epg number","stream_id":33,"epg_channel_id":7})",
        R"({"num":1,"name":"Category bool","stream_id":34,"category_id":true})",
        R"({"num":1,"name":"","stream_id":35})",
        R"("just text")",
        R"(null)",
    };
    LoadRun run;
    QByteArray streams = R"([{"num":1,"name":"Good","stream_id":1})";
    for (const char* w : wrong)
        streams += QByteArray(",") + w;
    // This entry's num and stream_id are numeric strings and its category_id a number, and it is
    // still converted.
    streams += R"(,{"num":"2","name":"Also good","stream_id":"2","category_id":11}])";
    run.provider.streams = streams;
    ASSERT_TRUE(run.run());
    ASSERT_TRUE(run.result->loaded);
    EXPECT_EQ(run.result->conversion.channels, 2);
    // skipped counts every wrong entry, while channels counts only the two good ones around them.
    EXPECT_EQ(run.result->conversion.skipped, int(std::size(wrong)));
    EXPECT_EQ(run.result->catalogue, QStringLiteral("Good`provider:live/1.ts``}Also good;Group 1`provider:live/2.ts``"));
}

TEST(ProviderLoad, CategoriesOrStreamsThatAreNotTheApisEndTheLoad)
{
    // A categories answer that is an object and a streams answer in HTML both give the not-API
    // notice; an empty stream array gets a notice of its own.
    const QString notApi = QStringLiteral("The server did not answer as a TV provider. The saved list is used.");
    struct Case {
        const char* name;
        QByteArray categories;
        QByteArray streams;
        QString notice;
    };
    const Case cases[] = {
        {"categories an object", R"({"error":"x"})", "[]", notApi},
        {"streams HTML", "[]", "<html></html>", notApi},
        {"no stream", "[]", "[]", QStringLiteral("The provider lists no live channel. The saved list is used.")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LoadRun run;
        run.provider.categories = c.categories;
        run.provider.streams = c.streams;
        ASSERT_TRUE(run.run());
        EXPECT_FALSE(run.result->loaded);
        EXPECT_EQ(run.result->notice, c.notice);
    }
}

TEST(ProviderLoad, FiftyThousandStreamsLoadWithinTheListsCap)
{
    constexpr int kStreams = 50000;
    LoadRun run;
    run.provider.categories = StandInProvider::categoriesJson(40);
    run.provider.streams = StandInProvider::streamsJson(kStreams, 40);
    // Checks that the generated list fits under the load's body limit, so a failure here points at
    // the loader rather than at the size cap.
    ASSERT_LT(run.provider.streams.size(), run.load.limits().maxBodyBytes);
    // The wait is raised to 120 s for the larger list.
    ASSERT_TRUE(run.run(kPassword, 120000));
    ASSERT_TRUE(run.result->loaded) << run.result->notice.toStdString();
    EXPECT_EQ(run.result->conversion.channels, kStreams);
    EXPECT_EQ(run.result->conversion.skipped, 0);

    // Loaded as the window loads it: every record, the groups in the provider's order.
    cat::ListCountryBox box;
    auto table = std::make_unique<cat::MasterTable>();
    const cat::LoadCount count = cat::loadMasterTable(run.result->catalogue, box, *table);
    EXPECT_EQ(count.rows, kStreams);
    // The box holds 41 items: entry 0 followed by the 40 groups, in the provider's order.
    ASSERT_EQ(box.items.size(), 41);
    EXPECT_EQ(box.items[1], "Group 1");
    EXPECT_EQ(box.items[40], "Group 40");
    // The first row is the first generated stream, whose id is 1000.
    EXPECT_EQ((*table)[0][cat::Column::Address], "provider:live/1000.ts");
    // The last row is channel 50000, which falls in group 40.
    EXPECT_EQ(table->back()[cat::Column::Name], "Channel 50000;Group 40");
}

// The list download's bounds hold: a provider that answers too slowly or too much ends the
// load, with no password in what is said or logged.
TEST(ProviderLoad, ASlowOrHugeAnswerEndsTheLoadWithinTheListsBounds)
{
    struct Case {
        const char* name;
        // The HttpReply sets how the provider answers get_live_streams in that case.
        HttpReply reply;
        QString notice;
    };
    const Case cases[] = {
        {"slow", HttpReply::drip(QByteArray(4000, ' '), 1, 200ms),
         QStringLiteral("The provider did not answer in time. The saved list is used.")},
        {"silent", HttpReply::silent(), QStringLiteral("The provider did not answer in time. The saved list is used.")},
        {"huge", HttpReply::stream(64LL * 1024 * 1024, true),
         QStringLiteral("The provider's answer was larger than a list may be. The saved list is used.")},
        {"endless", HttpReply::endless(HttpReply::Framing::Gzip),
         QStringLiteral("The provider's answer was larger than a list may be. The saved list is used.")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WarningRecorder warnings;
        LoadRun run;
        // The limits are tightened to a 3 s deadline and a 2 MiB body. The slow and silent replies
        // then end on the deadline, and the 64 MiB and endless gzip replies end on the size cap.
        net::FetchLimits limits = run.load.limits();
        limits.deadline = 3s;
        limits.maxBodyBytes = 2 * 1024 * 1024;
        run.load.setLimits(limits);
        // Only get_live_streams is replaced, so the account check passes and the limits are met on
        // the list download.
        run.provider.replies.insert(QStringLiteral("get_live_streams"), c.reply);
        QElapsedTimer clock;
        clock.start();
        ASSERT_TRUE(run.run(kPassword, 60000));
        EXPECT_FALSE(run.result->loaded);
        EXPECT_EQ(run.result->notice, c.notice);
        // Finishing under 30 s shows that the load's own deadline ended it, not the 60 s wait.
        EXPECT_LT(clock.elapsed(), 30000);
        EXPECT_FALSE(warnings.joined().contains(kPassword));
        // Warnings are searched for the password both as typed and in its encoded form.
        EXPECT_FALSE(warnings.joined().contains(QStringLiteral("s3cr%26t")));
    }
}

TEST(ProviderLoad, AnUnreachableServerIsSaidWithoutThePassword)
{
    WarningRecorder warnings;
    prov::ProviderLoad load;
    std::optional<prov::LoadResult> result;
    QObject::connect(&load, &prov::ProviderLoad::finished, [&](const prov::LoadResult& r) { result = r; });
    // refusedRoot gives an address whose connections are refused, so the load fails before any
    // answer arrives.
    load.start({QUrl(QString::fromLatin1(HttpTestServer::refusedRoot())), kUser, kPassword});
    ASSERT_TRUE(waitUntil([&] { return result.has_value(); }, 30000));
    EXPECT_EQ(result->notice, QStringLiteral("The provider could not be reached. The saved list is used."));
    EXPECT_FALSE(warnings.joined().contains(kPassword));
}

}  // namespace
}  // namespace vistrelo::test
