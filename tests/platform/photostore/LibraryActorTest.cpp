/*
 * Checks the order in which the library actor drives its catalog when it prepares and commits a
 * change. A recording catalog sits between the actor and a catalog in memory, noting the steps of
 * a transaction and passing them on. It can also refuse to begin, which shows how the actor cleans
 * up when the write lock is not to be had.
 */
#include "platform/photostore/LibraryActor.h"

#include "StoreTestSupport.h"
#include "platform/photostore/MemoryCatalog.h"
#include "support/MediaFixtures.h"

#include <string>
#include <vector>

namespace tavrin::photostore::test {
namespace {

// A catalog that notes the steps of every transaction made through it.
class RecordingCatalog final : public Catalog {
public:
    // The inner catalog is held by reference and has to outlive this one.
    explicit RecordingCatalog(Catalog& inner) : inner_(inner) {}

    std::optional<LibraryContent> read() override { return inner_.read(); }
    std::optional<qint64> revision() override { return inner_.revision(); }
    std::optional<PhotoError> storeResource(const QString& key, const ResourceSource& source) override {
        // Noted before the call is passed on, so a step that fails is listed as well.
        steps.push_back("store");
        return inner_.storeResource(key, source);
    }
    std::optional<PhotoError> begin() override {
        steps.push_back("begin");
        // With an error set, the inner catalog does not hear of the attempt, though the step is
        // still noted.
        return beginError ? beginError : inner_.begin();
    }
    std::optional<PhotoError> write(const CatalogEdit& edit, const LibraryContent& after) override {
        steps.push_back("write");
        return inner_.write(edit, after);
    }
    std::optional<PhotoError> commit() override {
        steps.push_back("commit");
        return inner_.commit();
    }
    void rollback() override {
        steps.push_back("rollback");
        inner_.rollback();
    }
    std::unique_ptr<QIODevice> openResource(const QString& key) const override { return inner_.openResource(key); }
    std::unique_ptr<CatalogWatch> watch(std::function<void()> onChange) override {
        return inner_.watch(std::move(onChange));
    }

    std::vector<std::string> steps;
    std::optional<PhotoError> beginError;

private:
    Catalog& inner_;
};

TEST(LibraryActorTest, ResourcesAreStoredBeforeTheWriteLockIsTaken) {
    MemoryLibrary library;
    MemoryCatalog memory(library.shared());
    RecordingCatalog catalog(memory);
    // The actor starts from the content the catalog holds now, and works through the recorder from
    // here on.
    LibraryActor actor(catalog, std::make_shared<const LibraryContent>(*memory.read()), Client::Owner, {});
    const auto addPhoto = [](ChangeRequest& request) {
        request.createAssetFromData(ResourceType::Photo, image("png", {8, 8}), {});
    };

    auto prepared = actor.prepare(addPhoto);
    ASSERT_TRUE(std::holds_alternative<LibraryActor::Prepared>(prepared));
    EXPECT_TRUE(std::holds_alternative<LibraryActor::Committed>(
        actor.commit(std::move(std::get<LibraryActor::Prepared>(prepared)))));
    // Storing may take long for large files; with "store" ahead of "begin" the lock is not held
    // meanwhile.
    EXPECT_EQ(catalog.steps, (std::vector<std::string>{"store", "begin", "write", "commit"}));

    // A lock that cannot be had drops what was stored for it.
    catalog.steps.clear();
    // Set after the first commit, so that one went through and only the second meets the refusal.
    catalog.beginError = PhotoError::Busy;
    prepared = actor.prepare(addPhoto);
    ASSERT_TRUE(std::holds_alternative<LibraryActor::Prepared>(prepared));
    const auto busy = actor.commit(std::move(std::get<LibraryActor::Prepared>(prepared)));
    ASSERT_TRUE(std::holds_alternative<PhotoError>(busy));
    EXPECT_EQ(std::get<PhotoError>(busy), PhotoError::Busy);
    // Neither "write" nor "commit" follows the failed "begin", yet "rollback" does, since the
    // resource was stored before the transaction opened.
    EXPECT_EQ(catalog.steps, (std::vector<std::string>{"store", "begin", "rollback"}));
    // The one record is the photo of the first commit.
    EXPECT_EQ(memory.read()->records.size(), 1u);
}

} // namespace
} // namespace tavrin::photostore::test
