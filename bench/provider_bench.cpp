// Times loading a TV provider's 50,000 live streams from loopback the way the update window
// does it: the account check, the categories and the streams fetched through the guarded
// fetch, the JSON read field by field and converted into catalogue text, and that text loaded
// into the master table with the groups collected. Against a plain fetch of the same
// streams answer, interleaved in one run.
//
//   provider_bench [runs]     (default 15; medians in ms)
#include "bench_stats.h"
#include "catalogue/channel_tables.h"
#include "net/fetch.h"
#include "provider/provider_load.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTcpServer>
#include <QTcpSocket>
#include <cstdio>
#include <memory>

namespace cat = vistrelo::catalogue;
namespace prov = vistrelo::provider;

namespace {

using vistrelo::bench::median;
using vistrelo::bench::percentile95;
using vistrelo::bench::Timing;

// The load's median must be at or under this, and the load intact, for the figure to read "met".
constexpr double kGoalMs = 1000.0;
constexpr int kStreams = 50000;
constexpr int kCategories = 60;

// Builds 60 categories with ids 100 to 159; i = 0 gives id "100" named "Category 1". Every object
// but the first is preceded by a comma.
QByteArray categoriesJson()
{
    QByteArray out = "[";
    for (int i = 0; i < kCategories; ++i)
        out += QByteArray(i ? "," : "") + "{\"category_id\":\"" + QByteArray::number(100 + i)
               + "\",\"category_name\":\"Category " + QByteArray::number(i + 1) + "\",\"parent_id\":0}";
    return out + "]";
}

// As providers send them: every field, numbers as numbers or text as the API mixes them.
QByteArray streamsJson()
{
    QByteArray out = "[";
    // About 330 bytes per stream, so appending 50,000 objects does not keep regrowing the buffer.
    out.reserve(kStreams * 330);
    for (int i = 0; i < kStreams; ++i) {
        const QByteArray n = QByteArray::number(i + 1);
        // Streams cycle through the 60 category ids (i = 60 falls back to "100"), so every
        // category is used and the load should find all 60 groups.
        const QByteArray category = QByteArray::number(100 + i % kCategories);
        out += QByteArray(i ? "," : "") + "{\"num\":" + n + ",\"name\":\"UK: Channel " + n
               + " HD\",\"stream_type\":\"live\",\"stream_id\":" + QByteArray::number(20000 + i)
               + ",\"stream_icon\":\"http://picons.example/" + n
               + ".png\",\"epg_channel_id\":\"channel" + n + ".uk\",\"added\":\"1690000000\",\"is_adult\":\"0\","
               "\"category_id\":\"" + category + "\",\"category_ids\":[" + category
               + "],\"custom_sid\":\"\",\"tv_archive\":0,\"direct_source\":\"\",\"tv_archive_duration\":0}";
    }
    return out + "]";
}

// Served for any request that names neither streams nor categories, which covers the account
// check.
const QByteArray kAccount = R"({"user_info":{"username":"bench","password":"bench-pw","auth":1,"status":"Active",)"
                            R"("exp_date":"1804075200","max_connections":"2","allowed_output_formats":["m3u8","ts"]},)"
                            R"("server_info":{"url":"127.0.0.1","port":"80"}})";

// One answer per connection, chosen by the request's action, as the player API answers.
class LoopbackProvider : public QObject {
public:
    // Both answers are built once here, so every request gets the same bytes and building them is
    // never timed.
    LoopbackProvider() : categories_(categoriesJson()), streams_(streamsJson())
    {
        server_.listen(QHostAddress::LocalHost);
        connect(&server_, &QTcpServer::newConnection, this, [this] {
            // One newConnection signal can stand for several connections, so every pending one is
            // taken.
            while (QTcpSocket* socket = server_.nextPendingConnection()) {
                // Each socket gets its own buffer, because a request can arrive over several
                // readyRead calls. It is freed when the socket is destroyed.
                auto* buffer = new QByteArray;
                connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
                connect(socket, &QObject::destroyed, [buffer] { delete buffer; });
                connect(socket, &QTcpSocket::readyRead, socket, [this, socket, buffer] {
                    *buffer += socket->readAll();
                    // Nothing is answered until the blank line that ends the request header has
                    // arrived.
                    if (!buffer->contains("\r\n\r\n"))
                        return;
                    // Only the request line is inspected, and the action is found by substring.
                    const QByteArray line = buffer->left(buffer->indexOf("\r\n"));
                    const QByteArray& body = line.contains("get_live_streams")      ? streams_
                                             : line.contains("get_live_categories") ? categories_
                                                                                     : kAccount;
                    // Content-Length lets the client find the end of the body. The server then
                    // closes the connection, so each connection carries one answer.
                    socket->write("HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nConnection: close\r\n"
                                  "Content-Length: " + QByteArray::number(body.size()) + "\r\n\r\n");
                    socket->write(body);
                    // After the disconnect, the socket deletes itself through deleteLater, and its
                    // destruction frees the buffer.
                    socket->disconnectFromHost();
                });
            }
        });
    }
    QUrl root() const { return QUrl(QStringLiteral("http://127.0.0.1:%1").arg(server_.serverPort())); }
    qint64 streamsBytes() const { return streams_.size(); }

private:
    QTcpServer server_;
    QByteArray categories_;
    QByteArray streams_;
};

}  // namespace

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    // At least 3 runs; a non-numeric argument reads as 0 and so gives 3.
    const int runs = argc > 1 ? std::max(3, std::atoi(argv[1])) : 15;
    LoopbackProvider provider;
    // Same credentials as kAccount.
    const prov::Login login{provider.root(), QStringLiteral("bench"), QStringLiteral("bench-pw")};

    prov::ProviderLoad load;
    prov::LoadResult result;
    cat::LoadCount count;
    int groups = 0;
    // One table is reused by every run, and each load fills it again.
    auto table = std::make_unique<cat::MasterTable>();
    vistrelo::net::Fetch fetch;
    vistrelo::net::MemorySink sink;
    qint64 fetched = 0;

    // timeInTurn interleaves the two timings, so both see the same machine conditions.
    std::vector<Timing> timings = {
        {"account + categories + streams + convert + load", [&] {
             QEventLoop loop;
             // The connection lives for one run and is dropped at 287. Otherwise, a later finish
             // would quit a loop that no longer exists.
             const auto done = QObject::connect(&load, &prov::ProviderLoad::finished, [&](const prov::LoadResult& r) {
                 result = r;
                 loop.quit();
             });
             load.start(login);
             loop.exec();
             QObject::disconnect(done);
             cat::ListCountryBox box;
             count = cat::loadMasterTable(result.catalogue, box, *table);
             // The box holds one entry besides the groups, so it is subtracted; 60 categories
             // should give 60.
             groups = box.count() - 1;
         }},
        {"reference: fetch of the streams answer", [&] {
             QEventLoop loop;
             const auto done = QObject::connect(&fetch, &vistrelo::net::Fetch::finished, [&] { loop.quit(); });
             sink.setReserve(fetch.limits().maxBodyBytes);
             // Same streams address the load uses, so the reference fetches the identical answer.
             QUrl streams = prov::apiAddress(login, QStringLiteral("get_live_streams"));
             fetch.start(streams, sink);
             loop.exec();
             QObject::disconnect(done);
             // take() empties the sink for the next run; the size is checked against
             // streamsBytes().
             fetched = sink.take().size();
         }},
    };
    vistrelo::bench::timeInTurn(timings, runs);

    // Intact needs the load reported as loaded, all 50,000 rows, all 60 groups and the full
    // streams body fetched.
    const bool intact = result.loaded && count.rows == kStreams && groups == kCategories
                        && fetched == provider.streamsBytes();
    std::printf("provider: %d streams, %.1f MB of JSON, %d listed, %d groups, %d runs%s\n", count.rows,
                provider.streamsBytes() / 1e6, count.rows, groups, runs, intact ? "" : "  (LOAD FAILED)");
    std::printf("%-50s %10s %10s\n", "", "median ms", "p95 ms");
    for (const Timing& t : timings)
        std::printf("%-50s %10.3f %10.3f\n", t.what, median(t.ms), percentile95(t.ms));
    // timings[0] is the full load and timings[1] the plain fetch.
    const double ours = median(timings[0].ms);
    const bool met = intact && ours <= kGoalMs;
    std::printf("figure\tprovider load, %d live streams from loopback (%.1f MB)\t%.0f ms\tfetch of the streams alone "
                "%.0f ms\t<= %.0f ms\t%s\n",
                kStreams, provider.streamsBytes() / 1e6, ours, median(timings[1].ms), kGoalMs, met ? "met" : "missed");
    // Exits with 1 when the result was not intact or the median exceeded the goal.
    return met ? 0 : 1;
}
