// The main window fed catalogues a list service should never send: odd separators, bytes
// that are not UTF-8, far too many records, huge names, and addresses that must not reach
// the player.
#include "form1_fixture.h"
#include "playback/player.h"
#include "support/stream_server.h"

#include <QImage>
#include <QTest>
#include <functional>

namespace vistrelo::test {
namespace {

constexpr int kTableRows = 2001;

// Checks that hold for any catalogue: the list, the scroll range, the buttons and their
// captions agree with the tables.
void expectSaneList(const Form1& form)
{
    EXPECT_GE(form.cntMaster, 0);
    EXPECT_EQ(form.cnt, form.cntMaster);
    EXPECT_EQ(form.VScroll1->maximum(), std::max(0, form.cnt - 7));
    for (int i = 0; i < 7; ++i) {
        const int row = form.VScroll1->value() + i;
        EXPECT_EQ(form.lumoButtons_H1[i]->Caption(), QString(form.viewTable()[row][0]).replace("&", "&&")) << i;
        EXPECT_EQ(form.lumoButtons_H1[i]->Enabled(), i < form.cntMaster) << i;
    }
}

struct OddCatalogue {
    const char* name;
    std::function<QByteArray()> text;
    int rows;  // cntMaster expected
    std::function<void(const Form1&)> check;
};

QByteArray records(int n)
{
    QByteArrayList out;
    for (int i = 0; i < n; ++i)
        out << "C" + QByteArray::number(i) + "`http://127.0.0.1:9/" + QByteArray::number(i) + "``";
    return out.join('}');
}

const OddCatalogue kOddCatalogues[] = {
    {"SeparatorsInOddPlaces",
     [] { return QByteArray("}}`}A``````}}B`http://127.0.0.1:9/b}C}```}`}``}D;`x`r`1`extra`}"); },
     // Empty records are skipped; short ones get empty fields, long ones keep five.
     8,
     [](const Form1& form) {
         EXPECT_EQ(form.masterTable()[0], (vistrelo::catalogue::CatalogueRow{"", "", "", ""}));
         EXPECT_EQ(form.masterTable()[1], (vistrelo::catalogue::CatalogueRow{"A", "", "", ""}));
         EXPECT_EQ(form.masterTable()[2], (vistrelo::catalogue::CatalogueRow{"B", "http://127.0.0.1:9/b", "", ""}));
         EXPECT_EQ(form.masterTable()[7], (vistrelo::catalogue::CatalogueRow{"D;", "x", "r", "1", "extra"}));
     }},
    {"BytesThatAreNotUtf8",
     [] { return QByteArray("Caf\xe9 \xff\xfe`http://127.0.0.1:9/\x80``}\xc3\x28`u``"); },
     2,
     [](const Form1& form) {
         // Read as single-byte text, so that no byte is lost.
         EXPECT_EQ(form.lumoButtons_H1[0]->Caption(), QString::fromLatin1("Caf\xe9 \xff\xfe"));
         EXPECT_EQ(form.lumoButtons_H1[1]->Caption(), QString::fromLatin1("\xc3\x28"));
     }},
    {"TenThousandRecords", [] { return records(10000); }, 10000,
     [](const Form1& form) {
         form.VScroll1->setValue(form.VScroll1->maximum());
         EXPECT_EQ(form.lumoButtons_H1[0]->Caption(), "C9993");
         EXPECT_EQ(form.lumoButtons_H1[6]->Caption(), "C9999");
         EXPECT_EQ(form.Label1[6]->text(), "10000");
     }},
    {"ExactlyTheOldTable", [] { return records(kTableRows); }, kTableRows,
     [](const Form1& form) {
         form.VScroll1->setValue(form.VScroll1->maximum());
         EXPECT_EQ(form.lumoButtons_H1[6]->Caption(), "C2000");
         EXPECT_EQ(form.Label1[6]->text(), "2001");
     }},
    {"TheOldTableAndOneMore", [] { return records(kTableRows + 1); }, kTableRows + 1,
     [](const Form1& form) {
         form.VScroll1->setValue(form.VScroll1->maximum());
         EXPECT_EQ(form.lumoButtons_H1[6]->Caption(), "C2001");
         EXPECT_EQ(form.Label1[6]->text(), "2002");
     }},
    {"OneMiBName",
     [] { return QByteArray(1 << 20, 'W') + "`http://127.0.0.1:9/w``}Next`u``"; },
     2,
     [](const Form1& form) { EXPECT_EQ(form.lumoButtons_H1[0]->Caption().size(), 1 << 20); }},
};

void PrintTo(const OddCatalogue& c, std::ostream* os)
{
    *os << c.name;
}

class OddCatalogueWindow : public Form1Fixture, public ::testing::WithParamInterface<OddCatalogue> {};

TEST_P(OddCatalogueWindow, LoadsListsAtMostTheTableAndStaysUsable)
{
    const OddCatalogue& c = GetParam();
    form->Form_Load();
    writeCatalogue(c.text());
    loadAndList();
    EXPECT_EQ(form->cntMaster, c.rows);
    expectSaneList(*form);
    if (c.check)
        c.check(*form);

    // Every button still paints (bench/caption_bench times it for huge captions).
    for (auto* button : form->lumoButtons_H1) {
        QImage image(button->size(), QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::black);
        const QImage unpainted = image;
        button->render(&image);
        EXPECT_NE(image, unpainted);
    }

    // Clicking through the list goes on working.
    form->VScroll1->setValue(form->VScroll1->maximum());
    for (auto* button : form->lumoButtons_H1)
        emit button->Click();
    expectSaneList(*form);
}

INSTANTIATE_TEST_SUITE_P(Catalogues, OddCatalogueWindow, ::testing::ValuesIn(kOddCatalogues),
                         [](const ::testing::TestParamInfo<OddCatalogue>& info) { return std::string(info.param.name); });

// Addresses a list service could send that would make the player open local files, run its
// own protocols or commands: clicking them hands nothing to the player and says so.
TEST_F(Form1Fixture, UnsafeAddressesNeverReachThePlayer)
{
    const QByteArrayList unsafe = {
        "http://127.0.0.1:9/a.ts; run rm -rf ~",
        "; run rm -rf ~",
        "av://lavfi:testsrc",
        "AV://lavfi:testsrc",
        "file:///etc/passwd",
        "FILE:///etc/passwd",
        "file://localhost/etc/passwd",
        "edl://%11%/etc/passwd",
        "edl://http://127.0.0.1:9/a.ts",
        "/etc/passwd",
        "http:/etc/passwd",
        "memory://#EXTM3U",
        "lavf://file:/etc/passwd",
    };
    QByteArray catalogue;
    for (int i = 0; i < unsafe.size(); ++i)
        catalogue += "U" + QByteArray::number(i) + "`" + unsafe[i] + "``}";
    catalogue += QStringLiteral("Safe`http://127.0.0.1:%1/a.ts``").arg(closedPort()).toUtf8();
    form->Form_Load();
    writeCatalogue(catalogue);
    loadAndList();
    ASSERT_EQ(form->cnt, unsafe.size() + 1);

    Player& player = *form->ShockwaveFlash1;
    auto* notice = player.findChild<QLabel*>();
    ASSERT_NE(notice, nullptr);
    for (int row = 0; row < unsafe.size(); ++row) {
        form->VScroll1->setValue(std::min(row, form->VScroll1->maximum()));
        const int button = row - form->VScroll1->value();
        ASSERT_EQ(form->lumoButtons_H1[button]->Caption(), "U" + QString::number(row));
        emit form->lumoButtons_H1[button]->Click();
        EXPECT_EQ(player.streamsRequested(), 0) << unsafe[row].constData();
        EXPECT_TRUE(player.streamPath().isEmpty()) << unsafe[row].constData();
        EXPECT_TRUE(player.noticeShown()) << unsafe[row].constData();
        EXPECT_EQ(notice->text(), "Channel unavailable.");
        EXPECT_EQ(form->VScroll1->Tag, QString::number(row));
    }

    // The way to the player is open for what may be played.
    emit form->lumoButtons_H1[6]->Click();
    EXPECT_EQ(form->lumoButtons_H1[6]->Caption(), "Safe");
    EXPECT_EQ(player.streamsRequested(), 1);
}

}  // namespace
}  // namespace vistrelo::test
