// One QApplication for the whole test binary.
#include <QApplication>
#include <QTest>
#include <clocale>
#include <cstdio>
#include <gtest/gtest.h>

namespace {

// Qt Test's own checks (QVERIFY, QCOMPARE, QTRY_*) report to Qt's logger, which GoogleTest
// never hears of. Qt keeps a sticky "a check failed" flag; the first test that raises it is
// named, and the binary fails.
class QtCheckWatch : public ::testing::EmptyTestEventListener {
public:
    void OnTestEnd(const ::testing::TestInfo& info) override
    {
        if (failedTest_.empty() && QTest::currentTestFailed()) {
            failedTest_ = std::string(info.test_suite_name()) + "." + info.name();
            std::printf("[  FAILED  ] %s: a Qt Test check (QVERIFY/QCOMPARE/QTRY_*) failed in it; "
                        "use gtest assertions, e.g. ASSERT_TRUE(QTest::qWaitFor(...))\n",
                        failedTest_.c_str());
        }
    }
    bool failed() const { return !failedTest_.empty(); }

private:
    std::string failedTest_;
};

}  // namespace

int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    // CTest lists the cases at build time, where there may be no display to open.
    if (GTEST_FLAG_GET(list_tests))
        return RUN_ALL_TESTS();
    QApplication app(argc, argv);
    std::setlocale(LC_NUMERIC, "C");
    auto* watch = new QtCheckWatch;
    ::testing::UnitTest::GetInstance()->listeners().Append(watch);
    const int result = RUN_ALL_TESTS();
    return result != 0 ? result : (watch->failed() ? 1 : 0);
}
