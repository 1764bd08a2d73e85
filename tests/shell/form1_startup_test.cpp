#include "form1_fixture.h"
#include "shell/form4.h"
#include "update/form5.h"

#include <QComboBox>
#include <QElapsedTimer>
#include <QTest>
#include <QTimer>

namespace vistrelo::test {
namespace {

using Startup = Form1Fixture;

TEST_F(Startup, ListIsEmptyAndDisabledUntilTheUpdateRuns)
{
    form->Form_Load();
    EXPECT_EQ(enabledButtons(), QStringList({"0", "0", "0", "0", "0", "0", "0"}));
    for (auto* b : form->lumoButtons_H1) {
        EXPECT_TRUE(b->Caption().isEmpty());
        EXPECT_EQ(b->CaptionAlign(), 0);
    }
    EXPECT_EQ(form->Combo1->count(), 1);
    EXPECT_EQ(form->Combo1->currentText(), " All");
    ASSERT_NE(form->splash(), nullptr);
    EXPECT_FALSE(form->splash()->isVisible());
    EXPECT_EQ(form->splash()->Label2->text(), form->ver->text());
    EXPECT_EQ(form->ver->text(), "1.0");
    EXPECT_EQ(form->original_Width, form->w1);
    EXPECT_GT(form->w1, 0);
}

TEST_F(Startup, UpdateWindowOpensOnceAboutASecondLater)
{
    QElapsedTimer clock;
    clock.start();
    form->Form_Load();
    form->show();
    EXPECT_EQ(form->updateWindow(), nullptr);
    ASSERT_TRUE(QTest::qWaitFor([&] { return form->updateWindow() != nullptr; }, 5000));
    EXPECT_GE(clock.elapsed(), 900);
    EXPECT_TRUE(form->updateWindow()->isVisible());
    EXPECT_FALSE(form->Timer7->isActive());
}

}  // namespace
}  // namespace vistrelo::test
