/*
 * Checks the translation between raw TXT entries and a TxtRecord in both directions, and the
 * lookup of a value by key. Incoming entries go through a table, where a bad entry usually stands
 * beside a good "v=1", which shows that the bad one is dropped by itself and not the whole record.
 * Outgoing entries are written and read back.
 */
#include "platform/dnssd/Txt.h"

#include <gtest/gtest.h>

namespace tavrin::dnssd {
namespace {

struct TxtCase {
    const char* what;
    std::vector<QByteArray> entries;
    TxtRecord expected;
};

// QString::fromUtf8 skips a leading byte-order mark, so the cases that expect one spell it with
// QStringLiteral instead.
QString text(const char* utf8) {
    return QString::fromUtf8(utf8);
}

TEST(Txt, EntriesFromTheNetworkAreValidated) {
    const TxtCase cases[] = {
        {"key and value", {"kind=phone", "v=1"}, {{text("kind"), text("phone")}, {text("v"), text("1")}}},
        {"no '=' means an empty value", {"preview"}, {{text("preview"), {}}}},
        {"'=' without value", {"preview="}, {{text("preview"), {}}}},
        {"only the first '=' separates", {"key=YWJj=="}, {{text("key"), text("YWJj==")}}},
        {"UTF-8 value", {"name=Zo\xc3\xab"}, {{text("name"), text("Zo\xc3\xab")}}},
        {"empty key dropped", {"=orphan", "v=1"}, {{text("v"), text("1")}}},
        {"empty string dropped", {"", "v=1"}, {{text("v"), text("1")}}},
        {"non-UTF-8 key dropped", {"k\xff=1", "v=1"}, {{text("v"), text("1")}}},
        {"non-UTF-8 value dropped", {"name=\xc3(", "v=1"}, {{text("v"), text("1")}}},
        {"first of duplicates wins", {"port=1", "port=2"}, {{text("port"), text("1")}}},
        {"duplicates ignore ASCII case", {"Kind=mac", "kind=phone"}, {{text("Kind"), text("mac")}}},
        {"an unusable first entry still hides later ones", {"name=\xff", "name=ok"}, {}},
        {"a byte-order mark is part of the key",
         {"\xEF\xBB\xBFkind=mac", "kind=phone"},
         {{QStringLiteral("\uFEFFkind"), text("mac")}, {text("kind"), text("phone")}}},
        {"and of the value", {"v=\xEF\xBB\xBF" "1"}, {{text("v"), QStringLiteral("\uFEFF1")}}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(txtFromEntries(c.entries), c.expected) << c.what;
    }
}

TEST(Txt, PublishedEntriesReadBackAsTheSameRecord) {
    const TxtRecord txt{
        {text("instance"), text("0A1B")}, {text("name"), text("Zo\xc3\xab = me")}, {text("preview"), {}}};
    const auto entries = txtEntries(txt);
    // An empty value is written with its '=', and the second '=' in the name needs no escaping
    // because reading splits at the first.
    EXPECT_EQ(entries, (std::vector<QByteArray>{"instance=0A1B", "name=Zo\xc3\xab = me", "preview="}));
    EXPECT_EQ(txtFromEntries(entries), txt);
}

TEST(Txt, ValuesAreLookedUpByTheirExactKey) {
    const TxtRecord txt{{text("kind"), text("mac")}, {text("preview"), {}}};
    const struct {
        const char* key;
        // nullopt means the key is absent; a key present without a value gives an empty string.
        // Case matters here, although reading treats "Kind" and "kind" as duplicates.
        std::optional<QString> value;
    } cases[] = {
        {"kind", text("mac")},
        {"preview", QString()},
        {"Kind", std::nullopt},
        {"port", std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(txtValue(txt, text(c.key)), c.value) << c.key;
    }
}

} // namespace
} // namespace tavrin::dnssd
