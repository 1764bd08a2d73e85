/*
 * Tests PropertyBag and its value readers. The bag keeps pairs in the order they were written,
 * drops a pair whose value equals the default it was given, and matches keys in any case.
 * parsePair splits command-line text into a pair. toLong and toBoolean read typed values and their
 * text forms, and return the given fallback for text they cannot read.
 */
#include "buttons/property_bag.h"

#include <gtest/gtest.h>

namespace vistrelo::buttons {
namespace {

TEST(PropertyBag, KeepsWriteOrderAndLeavesOutDefaults)
{
    PropertyBag bag;
    bag.WriteProperty(QStringLiteral("Caption"), QStringLiteral("Play"), QString());
    // Equal to its default of 2, so it is dropped; BackStyle 2 differs from its default 0 and is
    // kept.
    bag.WriteProperty(QStringLiteral("CapAlign"), 2, 2);
    bag.WriteProperty(QStringLiteral("BackStyle"), 2, 0);
    // With no default given, the pair is always written.
    bag.WriteProperty(QStringLiteral("Mode"), 0);
    EXPECT_EQ(bag.keys(), (QStringList{"Caption", "BackStyle", "Mode"}));
}

TEST(PropertyBag, KeysCompareWithoutRegardToCase)
{
    PropertyBag bag;
    bag.set(QStringLiteral("CapAlign"), 1);
    // Differs only in case, so it replaces the first pair instead of adding a second.
    bag.set(QStringLiteral("capalign"), 0);
    EXPECT_EQ(bag.size(), 1);
    EXPECT_EQ(bag.ReadProperty(QStringLiteral("CAPALIGN"), 2).toInt(), 0);
    EXPECT_EQ(bag.ReadProperty(QStringLiteral("Missing"), 7).toInt(), 7);
}

TEST(PropertyBag, ParsesCommandLinePairs)
{
    PropertyBag bag;
    QString error;
    // Only the first '=' splits, so the value keeps the second one.
    EXPECT_TRUE(PropertyBag::parsePair(QStringLiteral("Caption=A=B"), bag, &error));
    EXPECT_EQ(bag.ReadProperty(QStringLiteral("Caption")).toString(), "A=B");
    EXPECT_FALSE(PropertyBag::parsePair(QStringLiteral("Caption"), bag, &error));
    // An empty key is rejected like a missing '=', and the error text is filled in.
    EXPECT_FALSE(PropertyBag::parsePair(QStringLiteral("=x"), bag, &error));
    EXPECT_FALSE(error.isEmpty());
}

struct LongCase {
    const char* name;
    QVariant value;
    std::int32_t expected;
};

const LongCase kLongCases[] = {
    {"Decimal", QStringLiteral("12632256"), 12632256},
    {"Negative", QStringLiteral("-1"), -1},
    {"CHex", QStringLiteral("0x8000000F"), std::int32_t(0x8000000Fu)},
    {"BasicHex", QStringLiteral("&H80000012&"), std::int32_t(0x80000012u)},
    {"UnsignedSystemColour", QStringLiteral("2147483663"), std::int32_t(0x8000000Fu)},
    {"Typed", QVariant(42), 42},
    {"TrueText", QStringLiteral("True"), -1},
    {"Garbage", QStringLiteral("twelve"), 5},
    {"TooLarge", QStringLiteral("99999999999"), 5},
};

TEST(ToLong, ReadsTypedValuesAndTheirSpellings)
{
    for (const LongCase& c : kLongCases)
        EXPECT_EQ(toLong(c.value, 5), c.expected) << c.name;
}

TEST(ToBoolean, ReadsTypedValuesAndTheirSpellings)
{
    EXPECT_TRUE(toBoolean(QStringLiteral("True")));
    EXPECT_TRUE(toBoolean(QStringLiteral("-1")));
    EXPECT_FALSE(toBoolean(QStringLiteral("false"), true));
    EXPECT_FALSE(toBoolean(QStringLiteral("0"), true));
    // An empty QVariant and unreadable text both return the fallback.
    EXPECT_TRUE(toBoolean(QVariant(), true));
    EXPECT_TRUE(toBoolean(QStringLiteral("maybe"), true));
}

}  // namespace
}  // namespace vistrelo::buttons
