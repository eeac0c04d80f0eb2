/*
 * Checks that comparing two fetch results yields the index lists and moves that turn the first
 * into the second. Short strings become results with one asset per letter, and what
 * `changeDetails` answers is held against a table. A second test covers equal results, which give
 * no details, and a changed access revision, which gives details without index lists.
 */
#include "platform/photostore/ChangeDetails.h"

#include <gtest/gtest.h>

namespace tavrin::photostore {
namespace {

using Move = FetchResultChangeDetails::Move;

// Assets named by one letter; an upper-case letter is the same asset changed.
FetchResultRef resultOf(const char* letters, qint64 accessRevision = 0) {
    std::vector<AssetRef> assets;
    for (const char* letter = letters; *letter != '\0'; ++letter) {
        auto asset = std::make_shared<Asset>();
        // Lower case gives "B" and "b" one identifier, so they match as one asset and differ in
        // pixel size alone.
        asset->localIdentifier = QString(QChar::fromLatin1(*letter).toLower());
        asset->pixelSize = QChar::fromLatin1(*letter).isUpper() ? QSize(2, 2) : QSize(1, 1);
        assets.push_back(std::move(asset));
    }
    return std::make_shared<const FetchResult>(FetchOptions{}, std::move(assets), accessRevision);
}

TEST(ChangeDetailsTest, DescribeTheEditsBetweenTwoResults) {
    const struct {
        const char* before;
        const char* after;
        // Removed indexes count in `before`, inserted ones in `after`: "abcd" to "bd" loses 0 and
        // 2, both counted before anything is taken out.
        std::vector<std::size_t> removed;
        std::vector<std::size_t> inserted;
        std::vector<std::size_t> changed;
        // Pairs lead from an index in `before` to one in `after`. For "abcde" to "aecbx", dropping
        // d leaves a b c e; e goes from 4 to 1, c from 2 to 2, and b falls into place without a
        // move.
        std::vector<Move> moves;
    } cases[] = {
        {"abc", "abcde", {}, {3, 4}, {}, {}},
        {"abc", "xabc", {}, {0}, {}, {}},
        {"abcd", "bd", {0, 2}, {}, {}, {}},
        {"abc", "aBc", {}, {}, {1}, {}},
        {"abcd", "bcda", {}, {}, {}, {{0, 3}}},
        {"abcd", "dabc", {}, {}, {}, {{3, 0}}},
        {"abcde", "aecbx", {3}, {4}, {}, {{4, 1}, {2, 2}}},
        {"", "ab", {}, {0, 1}, {}, {}},
    };
    for (const auto& [before, after, removed, inserted, changed, moves] : cases) {
        SCOPED_TRACE(std::string(before) + " -> " + after);
        const auto from = resultOf(before);
        const auto to = resultOf(after);
        const auto details = changeDetails(from, to);
        ASSERT_TRUE(details);
        EXPECT_TRUE(details->hasIncrementalChanges);
        EXPECT_EQ(details->removedIndexes, removed);
        EXPECT_EQ(details->insertedIndexes, inserted);
        EXPECT_EQ(details->changedIndexes, changed);
        EXPECT_EQ(details->moves, moves);
        ASSERT_EQ(details->removedObjects.size(), removed.size());
        for (std::size_t i = 0; i < removed.size(); ++i) {
            EXPECT_EQ(details->removedObjects[i], (*from)[removed[i]]);
        }
        ASSERT_EQ(details->insertedObjects.size(), inserted.size());
        for (std::size_t i = 0; i < inserted.size(); ++i) {
            EXPECT_EQ(details->insertedObjects[i], (*to)[inserted[i]]);
        }
        EXPECT_EQ(details->after, to);
    }
}

TEST(ChangeDetailsTest, NoneWhenNothingDiffersAndNotIncrementalUnderNewAccess) {
    // The two results share no asset objects, so equality has to come from their contents and not
    // from pointers.
    EXPECT_FALSE(changeDetails(resultOf("abc"), resultOf("abc")));
    EXPECT_FALSE(changeDetails(resultOf(""), resultOf("")));

    const auto details = changeDetails(resultOf("abc"), resultOf("abc", 1));
    ASSERT_TRUE(details);
    EXPECT_FALSE(details->hasIncrementalChanges);
    EXPECT_TRUE(details->insertedIndexes.empty() && details->removedIndexes.empty() &&
                details->moves.empty());
}

} // namespace
} // namespace tavrin::photostore
