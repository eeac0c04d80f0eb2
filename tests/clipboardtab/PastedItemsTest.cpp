/*
 * Checks how a paste is turned from item providers into clipboard contents, which folders it
 * reports as left out, and the notice made from their names. Tests wrap plain items in providers,
 * or use two fakes that count calls to data(), so that a refusal before reading can be told from
 * one after it. Limits on bytes and on item count apply to the paste as a whole: crossing one
 * gives an empty result, not a shortened one. A token cancelled beforehand ends the load before
 * data is read.
 */
#include "clipboardtab/PastedItems.h"

#include <gtest/gtest.h>

namespace tavrin::clipboardtab {
namespace {

const QString kUtf8 = QStringLiteral("public.utf8-plain-text");
const QString kPlain = QStringLiteral("public.plain-text");
const QString kUtf16 = QStringLiteral("public.utf16-plain-text");
const QString kPng = QStringLiteral("public.png");

// A provider like the desktop's clipboard: it tells no sizes and counts what it was asked to read.
class CountingProvider final : public pasteboard::ItemProvider {
public:
    explicit CountingProvider(pasteboard::Item item) : inner_(pasteboard::providerOf(std::move(item))) {}

    QStringList registeredTypes() const override { return inner_->registeredTypes(); }
    // Without a size the loader cannot refuse an item beforehand, which forces the path where the
    // limit is checked on bytes already read.
    std::optional<qsizetype> knownSize(const QString&) const override { return std::nullopt; }
    std::optional<QByteArray> data(const QString& type) const override {
        ++reads;
        return inner_->data(type);
    }
    std::optional<QString> string() const override { return inner_->string(); }

    // Mutable because data() is const in the interface yet has to count its calls.
    mutable int reads = 0;

private:
    std::shared_ptr<const pasteboard::ItemProvider> inner_;
};

// Gives the text's code units in the machine's own byte order with no byte order mark, two bytes
// per unit. The bytes are copied, so the result outlives the string passed in.
QByteArray utf16(const QString& text) {
    return QByteArray(reinterpret_cast<const char*>(text.utf16()), text.size() * 2);
}

ItemProviders providersOf(std::vector<pasteboard::Item> items) {
    ItemProviders providers;
    for (auto& item : items) {
        providers.push_back(pasteboard::providerOf(std::move(item)));
    }
    return providers;
}

// UTF-16 is a fallback: it is converted only when the item offers no text type that is kept as it
// is. In the third case "a" and "b" stay under their own types and "c" is dropped. The markdown
// case shows the other fallback, where the item's plain string is stored as UTF-8.
TEST(PastedItemsTest, EachItemKeepsItsSupportedTypesAndTextOfferedOnlyAsUtf16BecomesUtf8) {
    struct Case {
        const char* what;
        pasteboard::Item item;
        link::ClipboardItem expected;
    };
    const QString text = QStringLiteral("Grüße ✓");
    const Case cases[] = {
        {"UTF-16 only", {{kUtf16, utf16(text)}}, {{kUtf8, text.toUtf8()}}},
        {"UTF-16 with a byte order mark", {{kUtf16, QByteArray("\xFF\xFE") + utf16(text)}}, {{kUtf8, text.toUtf8()}}},
        {"UTF-8 and plain text: both, no fallback",
         {{kUtf8, QStringLiteral("a")}, {kPlain, QStringLiteral("b")}, {kUtf16, utf16(QStringLiteral("c"))}},
         {{kUtf8, "a"}, {kPlain, "b"}}},
        {"an unsupported text type that is plain text", {{QStringLiteral("net.daringfireball.markdown"), QStringLiteral("# Hi")}},
         {{kUtf8, "# Hi"}}},
        {"a picture and its link",
         {{kPng, QByteArray("png")}, {QStringLiteral("public.url"), QUrl(QStringLiteral("https://example.com/a"))}},
         {{kPng, "png"}, {QStringLiteral("public.url"), "https://example.com/a"}}},
    };
    for (const Case& c : cases) {
        const auto contents = loadPastedItems(providersOf({c.item})).contents;
        ASSERT_EQ(contents.size(), 1U) << c.what;
        EXPECT_EQ(contents.front(), c.expected) << c.what;
    }
}

// An empty value counts as nothing: the first item has two supported types but no bytes in either,
// and the second has only an unsupported type. Neither leaves an empty entry behind, so the one
// usable item ends up at the front.
TEST(PastedItemsTest, ItemsWithNothingUsableAreDroppedAndTheOthersKept) {
    const auto contents = loadPastedItems(providersOf({{{kUtf8, QString()}, {kPng, QByteArray()}},
                                                       {{QStringLiteral("public.json"), QByteArray("{}")}},
                                                       {{kUtf8, QStringLiteral("kept")}}}))
                              .contents;
    ASSERT_EQ(contents.size(), 1U);
    EXPECT_EQ(contents.front(), (link::ClipboardItem{{kUtf8, "kept"}}));
}

// A folder copied in a file manager, as the pasteboard hands it: its type and name, nothing to read.
class FolderProvider final : public pasteboard::ItemProvider {
public:
    // An empty name: the pasteboard tells none.
    explicit FolderProvider(QString name) : name_(std::move(name)) {}

    QStringList registeredTypes() const override {
        return {QStringLiteral("public.folder"), QStringLiteral("public.url")};
    }
    std::optional<qsizetype> knownSize(const QString&) const override { return std::nullopt; }
    std::optional<QByteArray> data(const QString&) const override {
        // Counted so that a test can prove the URL was never fetched, although "public.url" is a
        // type that is kept for other items.
        ++reads;
        return QByteArray("file:///home/ana/Holiday/");
    }
    std::optional<QString> string() const override { return std::nullopt; }
    std::optional<QString> suggestedName() const override {
        return name_.isEmpty() ? std::nullopt : std::optional(name_);
    }

    mutable int reads = 0;

private:
    QString name_;
};

// Copied files paste as what they hold; a folder among them is left out unread (its local URL would
// mean nothing elsewhere), and the notice names what was left out.
TEST(PastedItemsTest, FoldersAreLeftOutUnreadAndNamed) {
    auto holiday = std::make_shared<FolderProvider>(QStringLiteral("Holiday"));
    auto unnamed = std::make_shared<FolderProvider>(QString());
    const auto file = pasteboard::providerOf({{kPng, QByteArray("png")}});
    // The file sits between the two folders, so the load must go on past a folder and still keep
    // the order in which folders came.
    const PastedItems pasted = loadPastedItems({holiday, file, unnamed});
    EXPECT_EQ(pasted.contents, (link::ClipboardContents{{{kPng, "png"}}}));
    // A folder without a name still takes a place, as an empty string, because the notice needs
    // the right count.
    EXPECT_EQ(pasted.leftOutFolders, (QStringList{QStringLiteral("Holiday"), QString()}));
    EXPECT_EQ(holiday->reads + unnamed->reads, 0);

    const PastedItems alone = loadPastedItems({holiday});
    EXPECT_TRUE(alone.contents.empty());
    EXPECT_EQ(alone.leftOutFolders, QStringList{QStringLiteral("Holiday")});
    const QByteArray sixMiB(6 * 1024 * 1024, 'x');
    // Compared as a whole, so the folder list must be empty too: Holiday was met before the 6 MiB
    // picture, but its name is not reported once the paste is refused.
    EXPECT_EQ(loadPastedItems({holiday, pasteboard::providerOf({{kPng, sixMiB}})}), PastedItems{})
        << "a paste over its limits leaves out nothing in particular";

    struct Case {
        QStringList folders;
        std::optional<QString> notice;
    };
    const Case cases[] = {
        {{}, std::nullopt},
        {{QStringLiteral("Holiday")}, QStringLiteral("“\u2068Holiday\u2069” is left out: folders aren’t sent.")},
        {{QStringLiteral("rtl\u202Eexe")}, QStringLiteral("“\u2068rtlexe\u2069” is left out: folders aren’t sent.")},
        {{QString()}, QStringLiteral("A folder is left out: folders aren’t sent.")},
        {{QStringLiteral("a"), QStringLiteral("b")}, QStringLiteral("2 folders are left out: folders aren’t sent.")},
    };
    // One named folder is quoted inside U+2068 and U+2069, which keep a right-to-left name from
    // reordering the sentence around it. A direction override within the name, such as U+202E, is
    // removed. From two folders on, only the count is told.
    for (const Case& c : cases) {
        EXPECT_EQ(leftOutNotice(c.folders), c.notice) << c.folders.join(QStringLiteral(",")).toStdString();
    }
}

TEST(PastedItemsTest, APasteOverItsLimitsGivesNothing) {
    // One such picture is half of a 6 MiB total, so the refusal comes from the sum over both
    // items.
    const QByteArray threeMiB(3 * 1024 * 1024, 'x');
    EXPECT_TRUE(loadPastedItems(providersOf({{{kPng, threeMiB}}, {{kPng, threeMiB}}})).contents.empty())
        << "sizes known: the second is refused before it is read";

    auto first = std::make_shared<CountingProvider>(pasteboard::Item{{kPng, threeMiB}});
    auto second = std::make_shared<CountingProvider>(pasteboard::Item{{kPng, threeMiB}});
    EXPECT_TRUE(loadPastedItems({first, second}).contents.empty()) << "sizes unknown: refused once read";

    std::vector<std::shared_ptr<CountingProvider>> many;
    ItemProviders providers;
    // Kept in two lists: the loader takes the base type, while the test needs the concrete one to
    // see its read counter.
    for (int i = 0; i < 33; ++i) {
        many.push_back(std::make_shared<CountingProvider>(pasteboard::Item{{kUtf8, QStringLiteral("x")}}));
        providers.push_back(many.back());
    }
    EXPECT_TRUE(loadPastedItems(providers).contents.empty());
    EXPECT_EQ(many.front()->reads, 0) << "33 items are refused without reading any";
    // Taking one away leaves 32, the largest count accepted. The same providers are used again, so
    // it is the count alone that had them refused.
    providers.pop_back();
    EXPECT_EQ(loadPastedItems(providers).contents.size(), 32U);
    EXPECT_TRUE(loadPastedItems({}).contents.empty());
}

TEST(PastedItemsTest, ACancelledPasteGivesNothingAndReadsNothing) {
    // Cancelled before the load starts, so the token is already set when the first item would be
    // reached.
    CancellationSource source;
    source.cancel();
    auto provider = std::make_shared<CountingProvider>(pasteboard::Item{{kUtf8, QStringLiteral("x")}});
    EXPECT_TRUE(loadPastedItems({provider}, source.token()).contents.empty());
    EXPECT_EQ(provider->reads, 0);
}

} // namespace
} // namespace tavrin::clipboardtab
