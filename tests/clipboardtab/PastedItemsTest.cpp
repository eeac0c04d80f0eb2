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
    std::optional<qsizetype> knownSize(const QString&) const override { return std::nullopt; }
    std::optional<QByteArray> data(const QString& type) const override {
        ++reads;
        return inner_->data(type);
    }
    std::optional<QString> string() const override { return inner_->string(); }

    mutable int reads = 0;

private:
    std::shared_ptr<const pasteboard::ItemProvider> inner_;
};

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
        const auto contents = loadPastedItems(providersOf({c.item}));
        ASSERT_EQ(contents.size(), 1U) << c.what;
        EXPECT_EQ(contents.front(), c.expected) << c.what;
    }
}

TEST(PastedItemsTest, ItemsWithNothingUsableAreDroppedAndTheOthersKept) {
    const auto contents = loadPastedItems(providersOf({{{kUtf8, QString()}, {kPng, QByteArray()}},
                                                       {{QStringLiteral("public.json"), QByteArray("{}")}},
                                                       {{kUtf8, QStringLiteral("kept")}}}));
    ASSERT_EQ(contents.size(), 1U);
    EXPECT_EQ(contents.front(), (link::ClipboardItem{{kUtf8, "kept"}}));
}

TEST(PastedItemsTest, APasteOverItsLimitsGivesNothing) {
    const QByteArray threeMiB(3 * 1024 * 1024, 'x');
    EXPECT_TRUE(loadPastedItems(providersOf({{{kPng, threeMiB}}, {{kPng, threeMiB}}})).empty())
        << "sizes known: the second is refused before it is read";

    auto first = std::make_shared<CountingProvider>(pasteboard::Item{{kPng, threeMiB}});
    auto second = std::make_shared<CountingProvider>(pasteboard::Item{{kPng, threeMiB}});
    EXPECT_TRUE(loadPastedItems({first, second}).empty()) << "sizes unknown: refused once read";

    std::vector<std::shared_ptr<CountingProvider>> many;
    ItemProviders providers;
    for (int i = 0; i < 33; ++i) {
        many.push_back(std::make_shared<CountingProvider>(pasteboard::Item{{kUtf8, QStringLiteral("x")}}));
        providers.push_back(many.back());
    }
    EXPECT_TRUE(loadPastedItems(providers).empty());
    EXPECT_EQ(many.front()->reads, 0) << "33 items are refused without reading any";
    providers.pop_back();
    EXPECT_EQ(loadPastedItems(providers).size(), 32U);
    EXPECT_TRUE(loadPastedItems({}).empty());
}

TEST(PastedItemsTest, ACancelledPasteGivesNothingAndReadsNothing) {
    CancellationSource source;
    source.cancel();
    auto provider = std::make_shared<CountingProvider>(pasteboard::Item{{kUtf8, QStringLiteral("x")}});
    EXPECT_TRUE(loadPastedItems({provider}, source.token()).empty());
    EXPECT_EQ(provider->reads, 0);
}

} // namespace
} // namespace tavrin::clipboardtab
