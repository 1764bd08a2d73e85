/*
 * Drives the main window on small catalogues that the shared fixture writes into the working
 * folder. Records are separated by '}' and fields by '`', with the country after ';' in the name.
 * Loading fills the country combo and the seven row buttons, the scroll bar moves the visible
 * rows, and a click marks the played row by its table index. A country filter narrows the list,
 * and closing writes the whole catalogue back.
 */
#include "form1_fixture.h"

#include <QComboBox>

namespace vistrelo::test {
namespace {

using CatalogueWindow = Form1Fixture;

TEST_F(CatalogueWindow, FirstLoadFillsCountriesAndEnablesListedButtonsOnly)
{
    form->Form_Load();
    writeCatalogue("One;France`http://a``}Two;Italy`http://b``");
    loadAndList();
    EXPECT_EQ(form->cntMaster, 2);
    // Index 0 comes first, then each country in the order it appears in the file.
    ASSERT_EQ(form->Combo1->count(), 3);
    EXPECT_EQ(form->Combo1->itemText(1), "France");
    EXPECT_EQ(form->Combo1->itemText(2), "Italy");
    // Only the buttons of the two listed rows are enabled; the other five stay off.
    EXPECT_EQ(enabledButtons(), QStringList({"1", "1", "0", "0", "0", "0", "0"}));

    form->Combo1->setCurrentIndex(2);
    form->lumoButtons_H1[0]->setFocus();
    // Click is invoked by name through the meta-object system while a row button holds the focus.
    QMetaObject::invokeMethod(form->lumoButtons_H8, "Click");
    EXPECT_EQ(form->cntMaster, 1);
    EXPECT_EQ(form->lumoButtons_H1[0]->Caption(), "Two;Italy");
    EXPECT_EQ(enabledButtons(), QStringList({"1", "0", "0", "0", "0", "0", "0"}));
}

TEST_F(CatalogueWindow, MissingFileGivesTheTestChannelsAndSaysSo)
{
    form->Form_Load();
    loadAndList();
    ASSERT_EQ(messages.shown.size(), 1);
    // With no catalogue file, the window shows the debug-mode message and lists two test channels.
    EXPECT_TRUE(messages.shown[0].text.startsWith("Vistrelo is running in debug mode"));
    EXPECT_EQ(messages.shown[0].title, "Vistrelo");
    EXPECT_EQ(form->cntMaster, 2);
    EXPECT_EQ(form->lumoButtons_H1[0]->Caption(), "Test Channel 1");
    EXPECT_EQ(form->lumoButtons_H1[1]->Caption(), "Test Channel 2");

    // Saving then reports the missing user file and creates none.
    form->saveToFile();
    ASSERT_EQ(messages.shown.size(), 2);
    EXPECT_EQ(messages.shown[1].text, "Unable to update your favorites. User file not found.");
    EXPECT_FALSE(QFile::exists(folder.file("uninit.dll")));
}

TEST_F(CatalogueWindow, ShortListLeavesEmptyButtonsAndNoScrolling)
{
    form->Form_Load();
    writeCatalogue(numberedCatalogue(5));
    loadAndList();
    EXPECT_EQ(form->cnt, 5);
    // Five rows fit in seven buttons, so the scroll bar has nothing to move.
    EXPECT_EQ(form->VScroll1->maximum(), 0);
    EXPECT_EQ(form->lumoButtons_H1[5]->Caption(), "");
    EXPECT_EQ(form->lumoButtons_H1[6]->Caption(), "");
    EXPECT_FALSE(form->lumoButtons_H1[6]->Enabled());
    // The labels number all seven places, 1 to 7, even where the rows are empty.
    for (int i = 0; i < 7; ++i)
        EXPECT_EQ(form->Label1[i]->text(), QString::number(i + 1));
}

TEST_F(CatalogueWindow, ScrollingShowsTheRowsAtThePosition)
{
    form->Form_Load();
    writeCatalogue(numberedCatalogue(20));
    loadAndList();
    // The maximum is 20 rows minus 7 visible, so 13. At 13, the buttons show C13 to C19, each Tag
    // holds the row index, and each label holds that index plus one.
    EXPECT_EQ(form->VScroll1->maximum(), 13);
    form->VScroll1->setValue(13);
    for (int k = 0; k < 7; ++k) {
        EXPECT_EQ(form->lumoButtons_H1[k]->Caption(), QStringLiteral("C%1").arg(13 + k));
        EXPECT_EQ(form->lumoButtons_H1[k]->Tag(), QString::number(13 + k));
        EXPECT_EQ(form->Label1[k]->text(), QString::number(14 + k));
    }
}

TEST_F(CatalogueWindow, ClickMarksThePlayedRowAndScrollingFollowsIt)
{
    form->Form_Load();
    writeCatalogue(numberedCatalogue(12));
    loadAndList();
    form->VScroll1->setValue(5);
    // Worked example: at scroll 5, button 2 is row 7, so "7" goes into VScroll1's Tag and only
    // label 2, reading "8", turns light green.
    emit form->lumoButtons_H1[2]->Click();
    EXPECT_EQ(form->VScroll1->Tag, "7");
    EXPECT_EQ(form->Label1[2]->text(), "8");
    for (int i = 0; i < 7; ++i)
        EXPECT_EQ(labelColour(i), i == 2 ? kLightGreen : kGrey) << i;

    form->VScroll1->setValue(3);
    // At scroll 3, row 7 sits at place 4 and the mark moves with it; at scroll 0, row 7 is off
    // screen and every label is grey.
    EXPECT_EQ(labelColour(4), kLightGreen);
    form->VScroll1->setValue(0);
    for (int i = 0; i < 7; ++i)
        EXPECT_EQ(labelColour(i), kGrey) << i;
}

TEST_F(CatalogueWindow, AmpersandInANameIsShownNotTakenAsAnAccessKey)
{
    form->Form_Load();
    writeCatalogue(numberedCatalogue(8) + "}Rock & Roll`http://127.0.0.1:9/r``");
    loadAndList();
    form->VScroll1->setValue(2);
    // The caption doubles the '&' so it shows as text and sets no access key, while the table
    // keeps the name as written.
    EXPECT_EQ(form->lumoButtons_H1[6]->Caption(), "Rock && Roll");
    EXPECT_TRUE(form->lumoButtons_H1[6]->AccessKeys().isEmpty());
    EXPECT_EQ(form->viewTable()[8][0], "Rock & Roll");
}

TEST_F(CatalogueWindow, RealMediaRowIsMarkedThoughNotPlayed)
{
    form->Form_Load();
    writeCatalogue("A`rtsp://h/a.rm`r`}B`http://h/b``");
    loadAndList();
    emit form->lumoButtons_H1[0]->Click();
    // Clicking the RealMedia row still stores its index 0 in the Tag and colours its label.
    EXPECT_EQ(form->VScroll1->Tag, "0");
    EXPECT_EQ(labelColour(0), kLightGreen);
}

TEST_F(CatalogueWindow, ApplyAllAfterACountryRestoresTheWholeListAtTheTop)
{
    form->Form_Load();
    writeCatalogue("A;France`u``}B;Italy`u``}C;France`u``");
    loadAndList();
    form->Combo1->setCurrentIndex(1);
    emit form->lumoButtons_H8->Click();
    EXPECT_EQ(form->cnt, 2);
    form->Combo1->setCurrentIndex(0);
    emit form->lumoButtons_H8->Click();
    EXPECT_EQ(form->cnt, 3);
    // Choosing index 0 again brings back all three rows with the scroll bar at the top.
    EXPECT_EQ(form->VScroll1->value(), 0);
}

TEST_F(CatalogueWindow, UnloadWritesTheWholeCatalogueBackAfterACountryWasChosen)
{
    form->Form_Load();
    // The first record has an 'r' field, a trailing 1 and a comma in its address. The filter
    // leaves two rows, yet closing writes all three back unchanged with a CRLF at the end, and the
    // combo returns to index 0.
    const QByteArray catalogue = "A;France`http://a,b`r`1}B;Italy`u``}C`v``";
    writeCatalogue(catalogue);
    loadAndList();
    form->Combo1->setCurrentIndex(2);
    emit form->lumoButtons_H8->Click();
    ASSERT_EQ(form->cntMaster, 2);

    form->close();
    EXPECT_EQ(form->Combo1->currentIndex(), 0);
    EXPECT_EQ(catalogueBytes(), catalogue + "\r\n");
    EXPECT_TRUE(messages.shown.isEmpty());
}

TEST_F(CatalogueWindow, ShorterListFromTheServiceIsWrittenBackWithoutTheChannelsItDropped)
{
    form->Form_Load();
    writeCatalogue(numberedCatalogue(10));
    loadAndList();
    // The list download writes a shorter list and has it loaded.
    const QByteArray shorter = "New1`http://127.0.0.1:9/n1``}New2`http://127.0.0.1:9/n2``";
    writeCatalogue(shorter);
    loadAndList();
    // The second load replaces the first, so only the two new records are counted.
    EXPECT_EQ(form->cntMaster, 2);

    form->close();
    EXPECT_EQ(catalogueBytes(), shorter + "\r\n");
    // Loading the written file again gives the same two records, so the dropped channels are gone
    // from disk too.
    form->loadChannelsFromFile();
    EXPECT_EQ(form->cntMaster, 2);
}

}  // namespace
}  // namespace vistrelo::test
