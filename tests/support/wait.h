#pragma once

#include <QDeadlineTimer>
#include <QRect>
#include <QTest>
#include <gtest/gtest.h>
#include <ostream>

// Readable values in failure messages.
inline void PrintTo(const QSize& s, std::ostream* out)
{
    *out << s.width() << "x" << s.height();
}
inline void PrintTo(const QPoint& p, std::ostream* out)
{
    *out << "(" << p.x() << ", " << p.y() << ")";
}
inline void PrintTo(const QRect& r, std::ostream* out)
{
    *out << "(" << r.x() << ", " << r.y() << ") " << r.width() << "x" << r.height();
}

namespace vistrelo::test {

// Lets events run until `condition` holds or the deadline passes; true when it holds.
// (Qt's QTRY_* report a timeout to QTest's own log and return, which GoogleTest never sees.)
template <typename Condition>
bool waitUntil(Condition&& condition, int timeoutMs = 5000)
{
    QDeadlineTimer deadline(timeoutMs);
    while (!condition()) {
        if (deadline.hasExpired())
            return condition();
        QTest::qWait(10);
    }
    return true;
}

}  // namespace vistrelo::test

// Waits for the condition, then checks it, so a timeout fails with the values in view, under
// the test's own name and line. The _WITHIN forms take the deadline in milliseconds.
#define WAIT_EXPECT_TRUE_WITHIN(cond, ms) \
    do { \
        ::vistrelo::test::waitUntil([&] { return bool(cond); }, (ms)); \
        EXPECT_TRUE(cond); \
    } while (0)
#define WAIT_ASSERT_TRUE_WITHIN(cond, ms) \
    do { \
        ::vistrelo::test::waitUntil([&] { return bool(cond); }, (ms)); \
        ASSERT_TRUE(cond); \
    } while (0)
#define WAIT_EXPECT_EQ_WITHIN(actual, expected, ms) \
    do { \
        ::vistrelo::test::waitUntil([&] { return (actual) == (expected); }, (ms)); \
        EXPECT_EQ(actual, expected); \
    } while (0)
#define WAIT_EXPECT_TRUE(cond) \
    do { \
        ::vistrelo::test::waitUntil([&] { return bool(cond); }); \
        EXPECT_TRUE(cond); \
    } while (0)
#define WAIT_ASSERT_TRUE(cond) \
    do { \
        ::vistrelo::test::waitUntil([&] { return bool(cond); }); \
        ASSERT_TRUE(cond); \
    } while (0)
#define WAIT_EXPECT_EQ(actual, expected) \
    do { \
        ::vistrelo::test::waitUntil([&] { return (actual) == (expected); }); \
        EXPECT_EQ(actual, expected); \
    } while (0)
#define WAIT_ASSERT_EQ(actual, expected) \
    do { \
        ::vistrelo::test::waitUntil([&] { return (actual) == (expected); }); \
        ASSERT_EQ(actual, expected); \
    } while (0)
