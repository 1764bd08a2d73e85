#pragma once

#include <QRegion>
#include <QString>
#include <gtest/gtest.h>
#include <ostream>

// Readable Qt strings in test failures.
inline void PrintTo(const QString& text, std::ostream* os)
{
    *os << '"' << text.toStdString() << '"';
}

namespace vistrelo::test {

// Regions equal as pixel sets (QRegion's own == compares its banding too).
inline ::testing::AssertionResult SameRegion(const QRegion& actual, const QRegion& expected)
{
    const QRegion difference = actual.xored(expected);
    if (difference.isEmpty())
        return ::testing::AssertionSuccess();
    const QRect box = difference.boundingRect();
    return ::testing::AssertionFailure() << "regions differ in " << difference.rectCount() << " rectangles within ("
                                         << box.x() << "," << box.y() << " " << box.width() << "x" << box.height()
                                         << ")";
}

}  // namespace vistrelo::test
