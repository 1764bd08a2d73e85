// Lists longer than the 2,001 rows the window once held: every record is listed and written
// back, and the country filter reaches every record.
#include "form1_fixture.h"

#include <QComboBox>

namespace vistrelo::test {
namespace {

using BigList = Form1Fixture;

// `n` records in countries of a thousand each ("Land0", "Land1", ...), every third one a
// favourite and every fifth with extras.
QByteArray bigCatalogue(int n)
{
    QByteArrayList records;
    for (int i = 0; i < n; ++i) {
        QByteArray record = "C" + QByteArray::number(i) + ";Land" + QByteArray::number(i / 1000)
                            + "`http://127.0.0.1:9/" + QByteArray::number(i) + "``" + (i % 3 ? "" : "1");
        if (i % 5 == 0)
            record += "`user-agent=A%2F" + QByteArray::number(i);
        records << record;
    }
    return records.join('}');
}

TEST_F(BigList, ShutdownWritesEveryRecordBackInOrder)
{
    form->Form_Load();
    const QByteArray catalogue = bigCatalogue(10000);
    writeCatalogue(catalogue);
    loadAndList();
    EXPECT_EQ(form->cntMaster, 10000);
    form->Combo1->setCurrentIndex(3);
    emit form->lumoButtons_H8->Click();

    form->close();
    EXPECT_EQ(catalogueBytes(), catalogue + "\r\n");
    EXPECT_TRUE(messages.shown.isEmpty());
}

TEST_F(BigList, RecordsWithoutNamesAreWrittenBackWithTheRest)
{
    form->Form_Load();
    const QByteArray catalogue = "A`http://127.0.0.1:9/a``}`http://127.0.0.1:9/nameless``}C`http://127.0.0.1:9/c``";
    writeCatalogue(catalogue);
    loadAndList();
    form->close();
    EXPECT_EQ(catalogueBytes(), catalogue + "\r\n");
}

TEST_F(BigList, ListsEveryRecordWithoutANotice)
{
    form->Form_Load();
    writeCatalogue(bigCatalogue(10873));
    loadAndList();
    EXPECT_EQ(form->cntMaster, 10873);
    EXPECT_EQ(form->cnt, 10873);
    EXPECT_EQ(form->VScroll1->maximum(), 10873 - 7);
    EXPECT_EQ(form->listNotice(), "");
    EXPECT_EQ(form->VScroll1->toolTip(), "");
    form->VScroll1->setValue(form->VScroll1->maximum());
    EXPECT_EQ(form->lumoButtons_H1[6]->Caption(), "C10872;Land10");
    EXPECT_EQ(form->Label1[6]->text(), "10873");

    form->Combo1->setCurrentIndex(form->Combo1->findText("Land10"));
    emit form->lumoButtons_H8->Click();
    EXPECT_EQ(form->cntMaster, 873);
    EXPECT_EQ(form->listNotice(), "");
    EXPECT_EQ(form->VScroll1->toolTip(), "");
}

TEST_F(BigList, FilterByACountryFoundAfterTheTableListsIt)
{
    form->Form_Load();
    QByteArray catalogue = bigCatalogue(3000);
    catalogue += "}Late One;Faroe`http://127.0.0.1:9/late1``}C3001`http://127.0.0.1:9/x``}Late Two;Faroe`u``";
    writeCatalogue(catalogue);
    loadAndList();
    const int faroe = form->Combo1->findText("Faroe");
    ASSERT_GT(faroe, 0);
    form->Combo1->setCurrentIndex(faroe);
    emit form->lumoButtons_H8->Click();
    // The record without a country after an accepted one is accepted, as everywhere.
    ASSERT_EQ(form->cnt, 3);
    EXPECT_EQ(form->lumoButtons_H1[0]->Caption(), "Late One;Faroe");
    EXPECT_EQ(form->lumoButtons_H1[1]->Caption(), "C3001");
    EXPECT_EQ(form->lumoButtons_H1[2]->Caption(), "Late Two;Faroe");
}

}  // namespace
}  // namespace vistrelo::test
