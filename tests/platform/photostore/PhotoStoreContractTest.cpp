/*
 * Runs one set of tests against two kinds of library and so pins down what a photo store promises
 * whatever it is kept in. The fixture opens two stores on one backend: an owner, and an
 * application whose access the tests change. Edits go in as change blocks; results return through
 * completions, which the helpers wait for by running the event loop, and through change notices
 * gathered by a recorder. Since the application hears of the owner's commits later, tests wait for
 * the notice before they look at what it reports.
 */
#include "StoreTestSupport.h"
#include "support/MediaFixtures.h"

#include <QDir>
#include <QFile>
#include <QUuid>

namespace tavrin::photostore::test {
namespace {

using Status = AuthorizationStatus;

// The same tests against a library in memory and one in a folder: the two must keep one contract.
template <class Backend> class PhotoStoreContract : public ::testing::Test {
protected:
    // The deletion prompt is answered at once with the current value of `confirmDeletions`, and
    // the identifiers asked about are kept. The small chunk size makes modest files arrive in
    // several pieces.
    PhotoStoreContract() {
        owner = backend.open({.client = Client::Owner});
        app = backend.open({.confirmDeletion =
                                [this](std::vector<AssetRef> assets, std::function<void(bool)> answer) {
                                    confirmations.push_back(identifiers(assets));
                                    answer(confirmDeletions);
                                },
                            .resourceChunkSize = 4096});
        app->addObserver(notices);
    }

    void setStatus(AccessLevel level, Status status) {
        const auto error = waitFor<std::optional<PhotoError>>(
            [&](auto done) { app->setAuthorizationStatus(level, status, std::move(done)); });
        ASSERT_FALSE(error);
    }

    // Makes two commits, one per access level, and so two change notices; tests that count notices
    // either allow for them or take their starting count afterwards.
    void allowApp(Status readWrite, Status addOnly = Status::NotDetermined) {
        setStatus(AccessLevel::ReadWrite, readWrite);
        setStatus(AccessLevel::AddOnly, addOnly);
    }

    // Adds through the owner, then waits until the application has heard of it.
    QString addAsOwner(const MakeAsset& make) {
        // Counted before the change is made: taken afterwards, the count could already include the
        // notice, and the wait below would run out.
        const auto heard = notices.changes.size();
        const auto created = create(*owner, make);
        EXPECT_FALSE(created.error);
        EXPECT_TRUE(runEventLoopUntil([&] { return notices.changes.size() > heard; }));
        return created.identifier;
    }

    QString movie(const QString& name, const MovieRecipe& recipe = {}) {
        const QString path = files.file(name);
        EXPECT_TRUE(writeMovie(path, recipe));
        return path;
    }

    // Gives null when the store does not show the asset, so callers assert on the result before
    // using it.
    AssetRef assetOf(PhotoStore& store, const QString& identifier) {
        const auto result = waitFor<FetchResultRef>(
            [&](auto done) { store.fetchAssets(QStringList{identifier}, std::move(done)); });
        EXPECT_EQ(result->count(), 1u) << identifier.toStdString();
        return result->isEmpty() ? nullptr : (*result)[0];
    }

    // Joins the two arguments of the image callback, as `waitFor` hands back a single value.
    struct ImageAnswer {
        QImage image;
        ImageResultInfo info;
    };
    ImageAnswer requestImage(const AssetRef& asset, QSize target, ContentMode mode) {
        return waitFor<ImageAnswer>([&](auto done) {
            app->requestImage(asset, target, mode, [done](QImage image, ImageResultInfo info) {
                done(ImageAnswer{image, info});
            });
        });
    }

    // Returns the error of the completion, or nothing on success. Both pointers may be null for
    // callers that care only about how the request ends; otherwise the pieces are joined in the
    // order they arrive.
    std::optional<PhotoError> readAll(const AssetResource& resource, QByteArray* bytes = nullptr,
                                      int* pieces = nullptr) {
        return waitFor<std::optional<PhotoError>>([&](auto done) {
            app->requestData(
                resource,
                [bytes, pieces](QByteArray piece) {
                    if (bytes) {
                        bytes->append(piece);
                    }
                    if (pieces) {
                        ++*pieces;
                    }
                },
                std::move(done));
        });
    }

    const QByteArray jpeg = image("jpeg", {8, 6});
    tavrin::test::TestFolder files;
    // Declared before the stores: members are destroyed in reverse order, so both stores are gone
    // before the library they work on.
    Backend backend;
    std::unique_ptr<PhotoStore> owner;
    std::unique_ptr<PhotoStore> app;
    ChangeRecorder notices;
    // Read when the prompt comes up, so a test can change the answer between two deletions.
    bool confirmDeletions = true;
    std::vector<QStringList> confirmations;
};

struct BackendNames {
    template <class T> static std::string GetName(int) { return T::onDisk ? "InFolder" : "InMemory"; }
};

using Backends = ::testing::Types<InMemory, InFolder>;
// Registers the tests below once for each backend, with its name in the test name.
TYPED_TEST_SUITE(PhotoStoreContract, Backends, BackendNames);

TYPED_TEST(PhotoStoreContract, FetchesInLibraryOrderWithUndatedAssetsFirst) {
    // Fixture members need `this->` in a typed test, because the base class depends on the type
    // parameter and its names are not looked up otherwise.
    PhotoStore& library = *this->owner;
    const QString dated = create(library, photo(this->jpeg, date(2020))).identifier;
    const QString undated = create(library, undatedPhoto(this->jpeg)).identifier;
    const QString older = create(library, photo(this->jpeg, date(2019))).identifier;
    const QString sameDate = create(library, photo(this->jpeg, date(2020))).identifier;
    const QString video = create(library,
                                 [path = this->movie(QStringLiteral("clip.mp4"))](
                                     ChangeRequest& request) -> AssetCreationRequest& {
                                     auto& creation = request.createAssetFromFile(ResourceType::Video, path);
                                     // Clearing the date is what makes the clip undated. An asset
                                     // whose date is simply left out gets one, as the next test
                                     // shows.
                                     creation.setCreationDate(std::nullopt);
                                     return creation;
                                 })
                              .identifier;

    // Undated first in the order they were added, then by date, equal dates in the order added.
    EXPECT_EQ(identifiers(fetch(library)), (QStringList{undated, video, older, dated, sameDate}));
    EXPECT_EQ(identifiers(fetch(library, {.mediaTypes = {MediaType::Image}})),
              (QStringList{undated, older, dated, sameDate}));
    // The list of identifiers picks assets but does not order them: `sameDate` is asked for first
    // and comes last. The unknown identifier is dropped without an error.
    const auto byIdentifier = waitFor<FetchResultRef>([&](auto done) {
        library.fetchAssets(QStringList{sameDate, QStringLiteral("unknown"), undated}, std::move(done));
    });
    EXPECT_EQ(identifiers(byIdentifier), (QStringList{undated, sameDate}));

    // Every fetch is a snapshot of its own.
    const auto first = fetch(library);
    // Compares the pointers, not the contents, which are equal here.
    EXPECT_NE(first, fetch(library));
    EXPECT_EQ(first->indexOf(sameDate), 4u);
}

TYPED_TEST(PhotoStoreContract, CreatedAssetsDescribeTheirMedia) {
    this->allowApp(Status::Authorized);
    // The file name says HEIC while the bytes and the declared type say JPEG, so the checks below
    // can tell which of them counts.
    const auto photoMade = create(*this->app, photo(this->jpeg, std::nullopt,
                                                    {.originalFilename = QStringLiteral("IMG_0001.heic"),
                                                     .contentType = QStringLiteral("public.jpeg")}));
    const auto videoMade =
        create(*this->app, fileAsset(ResourceType::Video, this->movie(QStringLiteral("m.mp4")),
                                     {.originalFilename = QStringLiteral("Clip.mp4")}));
    ASSERT_FALSE(photoMade.error);
    ASSERT_FALSE(videoMade.error);

    const AssetRef still = this->assetOf(*this->app, photoMade.identifier);
    ASSERT_TRUE(still);
    // `fromString` gives a null UUID for text it cannot parse, so this checks the form of the
    // identifier.
    EXPECT_FALSE(QUuid::fromString(still->localIdentifier).isNull());
    EXPECT_FALSE(still->localIdentifier.startsWith(QLatin1String("capture:")));
    EXPECT_EQ(still->mediaType, MediaType::Image);
    EXPECT_EQ(still->pixelSize, QSize(8, 6));
    ASSERT_TRUE(still->creationDate && still->modificationDate && still->addedDate);
    // No creation date was passed, so the time of adding stands in for it.
    EXPECT_EQ(*still->creationDate, *still->addedDate);
    EXPECT_EQ(still->sourceType, SourceType::UserLibrary);
    EXPECT_TRUE(still->canDelete);
    ASSERT_EQ(still->resources.size(), 1u);
    EXPECT_EQ(still->resources[0].type, ResourceType::Photo);
    EXPECT_EQ(still->resources[0].originalFilename, QStringLiteral("IMG_0001.heic"));
    // The type does not follow the extension in the file name, which is kept unchanged beside it.
    EXPECT_EQ(still->resources[0].typeIdentifier, QStringLiteral("public.jpeg"));
    EXPECT_EQ(still->resources[0].size, this->jpeg.size());
    EXPECT_EQ(still->resources[0].assetLocalIdentifier, still->localIdentifier);

    const AssetRef clip = this->assetOf(*this->app, videoMade.identifier);
    ASSERT_TRUE(clip);
    EXPECT_EQ(clip->mediaType, MediaType::Video);
    EXPECT_EQ(clip->pixelSize, QSize(64, 48));
    ASSERT_EQ(clip->resources.size(), 1u);
    EXPECT_EQ(clip->resources[0].type, ResourceType::Video);
    // No type was declared for the clip, so this one was worked out by the store.
    EXPECT_EQ(clip->resources[0].typeIdentifier, QStringLiteral("public.mpeg-4"));
}

TYPED_TEST(PhotoStoreContract, PlaceholderNamesTheAssetBeforeTheCommit) {
    this->allowApp(Status::Authorized);
    const auto before = fetch(*this->app);
    IdentifierBox box;
    // The outer optional tells whether the completion has run, the inner one whether it brought an
    // error. One level could not tell "not finished" from "finished without error".
    std::optional<std::optional<PhotoError>> outcome;
    std::size_t noticesAtCompletion = 0;
    this->app->performChanges(
        [&box, data = this->jpeg](ChangeRequest& request) {
            box.set(request.createAssetFromData(ResourceType::Photo, data).placeholder().localIdentifier);
        },
        [&](std::optional<PhotoError> error) {
            outcome = error;
            // Taken inside the completion, as notices arriving later would hide which of the two
            // came first.
            noticesAtCompletion = this->notices.changes.size();
        });
    EXPECT_FALSE(outcome) << "answered inside the call";
    ASSERT_TRUE(runEventLoopUntil([&] { return outcome.has_value(); }));
    ASSERT_FALSE(*outcome);

    const QStringList placeholders = box.get();
    ASSERT_EQ(placeholders.size(), 1);
    EXPECT_EQ(identifiers(fetch(*this->app)), placeholders);
    // The change notice came first and names the same asset.
    ASSERT_GE(noticesAtCompletion, 1u);
    // The last notice that was there when the completion ran; `before` was fetched ahead of the
    // change, so the new asset has to show as an insertion.
    const auto details = this->notices.changes[noticesAtCompletion - 1].changeDetails(before);
    ASSERT_TRUE(details);
    EXPECT_EQ(identifiers(details->insertedObjects), placeholders);
}

TYPED_TEST(PhotoStoreContract, ChangeDetailsTellPureInsertionsFromOtherChanges) {
    this->allowApp(Status::Authorized);
    // Old dates put these three at indexes 0 to 2, ahead of everything added below with the
    // present time.
    for (int year = 2001; year <= 2003; ++year) {
        ASSERT_FALSE(create(*this->app, photo(this->jpeg, date(year))).error);
    }
    const FetchOptions images{.mediaTypes = {MediaType::Image}};
    const auto start = fetch(*this->app, images);

    // 24 new photos from outside the application: a pure insertion at the end.
    IdentifierBox added;
    const auto heard = this->notices.changes.size();
    ASSERT_FALSE(change(*this->owner, [&added, data = this->jpeg](ChangeRequest& request) {
        for (int i = 0; i < 24; ++i) {
            added.set(request.createAssetFromData(ResourceType::Photo, data).placeholder().localIdentifier);
        }
    }));
    // The commit was made by the other store, so its end does not mean that the application has
    // been told.
    ASSERT_TRUE(runEventLoopUntil([&] { return this->notices.changes.size() > heard; }));
    auto details = this->notices.changes.back().changeDetails(start);
    ASSERT_TRUE(details);
    EXPECT_TRUE(details->hasIncrementalChanges);
    EXPECT_FALSE(details->hasMoves());
    EXPECT_TRUE(details->removedIndexes.empty());
    EXPECT_TRUE(details->changedIndexes.empty());
    EXPECT_EQ(details->insertedIndexes.size(), 24u);
    // The 24 photos take indexes 3 to 26, behind the three that were there.
    EXPECT_EQ(details->insertedIndexes.front(), 3u);
    EXPECT_EQ(identifiers(details->insertedObjects), added.get());
    EXPECT_EQ(identifiers(details->after), identifiers(start) + added.get());
    const auto afterInsertion = details->after;

    // One in, one out: the removal shows, so it is not a pure insertion.
    ASSERT_FALSE(
        change(*this->app, [data = this->jpeg, oldest = identifiers(start).front()](ChangeRequest& request) {
            request.createAssetFromData(ResourceType::Photo, data);
            request.deleteAssets({oldest});
        }));
    // No wait is needed here: the application made the change itself, and its notice comes before
    // the completion that `change` waits for.
    details = this->notices.changes.back().changeDetails(afterInsertion);
    ASSERT_TRUE(details);
    // The removed index counts in the old result and the inserted one in the new. Of 27 photos the
    // first goes, which leaves 26 at indexes 0 to 25, and the new one lands at 26.
    EXPECT_EQ(details->removedIndexes, std::vector<std::size_t>{0});
    EXPECT_EQ(details->insertedIndexes, std::vector<std::size_t>{26});
    EXPECT_EQ(details->after->count(), 27u);
    const auto afterSwap = details->after;

    // A video leaves a result of images alone.
    ASSERT_FALSE(
        create(*this->app, fileAsset(ResourceType::Video, this->movie(QStringLiteral("v.mp4")))).error);
    // Null, not an empty set of details, is how a notice says that this result did not change.
    EXPECT_FALSE(this->notices.changes.back().changeDetails(afterSwap));

    // Under another access the result is not an edit of the old one.
    this->setStatus(AccessLevel::ReadWrite, Status::Limited);
    details = this->notices.changes.back().changeDetails(afterSwap);
    ASSERT_TRUE(details);
    EXPECT_FALSE(details->hasIncrementalChanges);
    EXPECT_TRUE(details->insertedIndexes.empty() && details->removedIndexes.empty());
    // The application made three dated photos and one more in the swap, and deleted the one from
    // 2001: 3 + 1 - 1 = 3. The 24 added by the owner drop out of sight.
    EXPECT_EQ(details->after->count(), 3u) << "the application's own photos";
}

TYPED_TEST(PhotoStoreContract, WithoutAccessNothingIsReadOrAdded) {
    // Fetched through the owner, since the application may not read yet. Holding the asset lets
    // the loop check that requests are refused by access and not merely for want of an identifier.
    const AssetRef existing = this->assetOf(*this->owner, this->addAsOwner(photo(this->jpeg)));
    ASSERT_TRUE(existing);
    const struct {
        Status status;
        PhotoError error;
    } cases[] = {{Status::NotDetermined, PhotoError::AccessUserDenied},
                 {Status::Denied, PhotoError::AccessUserDenied},
                 {Status::Restricted, PhotoError::AccessRestricted}};
    for (const auto& [status, error] : cases) {
        SCOPED_TRACE(std::string(name(status)));
        // Both levels get the status; otherwise add-only access could let the creation below
        // through.
        this->allowApp(status, status);
        EXPECT_EQ(create(*this->app, photo(this->jpeg)).error, error);
        EXPECT_TRUE(fetch(*this->app)->isEmpty());
        EXPECT_EQ(this->requestImage(existing, {4, 4}, ContentMode::AspectFit).info.error, error);
        EXPECT_EQ(this->readAll(existing->resources[0]), error);
        // Counted after the status changes, which send notices of their own.
        const auto heard = this->notices.changes.size();
        EXPECT_EQ(change(*this->app, [id = existing->localIdentifier](
                                         ChangeRequest& request) { request.deleteAssets({id}); }),
                  error);
        EXPECT_EQ(this->notices.changes.size(), heard) << "nothing committed";
        EXPECT_TRUE(this->confirmations.empty()) << "the user is not asked in vain";
    }

    // Add-only access adds, and reads nothing.
    this->allowApp(Status::Denied, Status::Authorized);
    EXPECT_FALSE(create(*this->app, photo(this->jpeg)).error);
    EXPECT_TRUE(fetch(*this->app)->isEmpty());
    // The existing photo and the one just added; the three refused attempts in the loop left
    // nothing behind.
    EXPECT_EQ(fetch(*this->owner)->count(), 2u);
}

TYPED_TEST(PhotoStoreContract, LimitedAccessSeesTheSelectionAndItsOwnAssets) {
    const QString chosen = this->addAsOwner(photo(this->jpeg, date(2001)));
    const QString other = this->addAsOwner(photo(this->jpeg, date(2002)));
    this->allowApp(Status::Limited);
    ASSERT_FALSE(waitFor<std::optional<PhotoError>>(
        [&](auto done) { this->app->setLimitedSelection({chosen}, std::move(done)); }));
    // Dated before the other two, so it comes first in both lists. It is visible without being in
    // the selection because the application made it.
    const QString own = create(*this->app, photo(this->jpeg, date(2000))).identifier;

    EXPECT_EQ(identifiers(fetch(*this->app)), (QStringList{own, chosen}));
    EXPECT_EQ(identifiers(fetch(*this->owner)), (QStringList{own, chosen, other}));
    const AssetRef hidden = this->assetOf(*this->owner, other);
    ASSERT_TRUE(hidden);
    // An asset outside the selection is answered like one that does not exist, not with an access
    // error, so the application does not learn that it is there.
    EXPECT_EQ(this->requestImage(hidden, {4, 4}, ContentMode::AspectFit).info.error,
              PhotoError::IdentifierNotFound);
    EXPECT_EQ(change(*this->app, [other](ChangeRequest& request) { request.deleteAssets({other}); }),
              PhotoError::IdentifierNotFound);
    EXPECT_TRUE(this->confirmations.empty());
}

TYPED_TEST(PhotoStoreContract, DeletionWaitsForTheUsersConfirmation) {
    this->allowApp(Status::Authorized);
    const QString kept = create(*this->app, photo(this->jpeg, date(2001))).identifier;
    const QString doomed = create(*this->app, photo(this->jpeg, date(2002))).identifier;
    // Takes the store as a parameter because the owner and the application see different contents.
    const auto trash = [](PhotoStore& store) {
        return identifiers(
            waitFor<FetchResultRef>([&](auto done) { store.fetchRecentlyDeleted(std::move(done)); }));
    };
    const auto deleteDoomed = [doomed](ChangeRequest& request) { request.deleteAssets({doomed}); };

    this->confirmDeletions = false;
    const auto heard = this->notices.changes.size();
    EXPECT_EQ(change(*this->app, deleteDoomed), PhotoError::UserCancelled);
    // One prompt naming the one asset: the question is asked even though the answer turns the
    // change down.
    EXPECT_EQ(this->confirmations, std::vector<QStringList>{{doomed}});
    // A change the user declines commits nothing, so no notice goes out.
    EXPECT_EQ(this->notices.changes.size(), heard);
    EXPECT_EQ(identifiers(fetch(*this->app)), (QStringList{kept, doomed}));

    this->confirmDeletions = true;
    EXPECT_FALSE(change(*this->app, deleteDoomed));
    EXPECT_EQ(identifiers(fetch(*this->app)), (QStringList{kept}));
    EXPECT_EQ(trash(*this->owner), (QStringList{doomed}));
    EXPECT_TRUE(trash(*this->app).isEmpty()) << "Recently Deleted is the owner's";
    // An asset in Recently Deleted no longer counts as present, so deleting it again finds nothing
    // and does not ask.
    EXPECT_EQ(change(*this->app, deleteDoomed), PhotoError::IdentifierNotFound);

    // Items that are not the user's own stay; an application cannot make such items.
    const QString shared =
        this->addAsOwner([data = this->jpeg](ChangeRequest& request) -> AssetCreationRequest& {
            auto& creation = request.createAssetFromData(ResourceType::Photo, data);
            creation.setSourceType(SourceType::CloudShared);
            // The owner may set this; the same call from the application makes its whole change
            // fail at the end of this test.
            creation.setCanDelete(false);
            return creation;
        });
    const AssetRef sharedAsset = this->assetOf(*this->app, shared);
    ASSERT_TRUE(sharedAsset);
    EXPECT_EQ(sharedAsset->sourceType, SourceType::CloudShared);
    EXPECT_FALSE(sharedAsset->canDelete);
    // The application can see this asset, so the answer is that the change is not supported, not
    // that the identifier is unknown.
    EXPECT_EQ(change(*this->app, [shared](ChangeRequest& request) { request.deleteAssets({shared}); }),
              PhotoError::ChangeNotSupported);
    EXPECT_EQ(create(*this->app,
                     [data = this->jpeg](ChangeRequest& request) -> AssetCreationRequest& {
                         auto& creation = request.createAssetFromData(ResourceType::Photo, data);
                         creation.setCanDelete(false);
                         return creation;
                     })
                  .error,
              PhotoError::ChangeNotSupported);
}

TYPED_TEST(PhotoStoreContract, RefusesMediaItCannotUse) {
    this->allowApp(Status::Authorized);
    // A well-formed movie with sound alone, so that its refusal is down to the missing video track
    // and not to damage.
    QFile audio(this->movie(QStringLiteral("audio.mp4"), {.video = false, .audio = true}));
    QFile clip(this->movie(QStringLiteral("clip.mp4")));
    ASSERT_TRUE(audio.open(QIODevice::ReadOnly) && clip.open(QIODevice::ReadOnly));
    const struct {
        const char* what;
        ResourceType type;
        QByteArray bytes;
    } cases[] = {
        {"text", ResourceType::Photo, QByteArrayLiteral("not a picture")},
        {"a damaged PNG", ResourceType::Photo, damagedPng()},
        {"an image over the size limit", ResourceType::Photo, pngHeaderClaiming({40000, 40000})},
        {"a movie as a photo", ResourceType::Photo, clip.readAll()},
        {"a photo as a movie", ResourceType::Video, this->jpeg},
        {"a movie without a video track", ResourceType::Video, audio.readAll()},
        {"an empty file", ResourceType::Video, QByteArray()},
    };
    for (const auto& [what, type, bytes] : cases) {
        SCOPED_TRACE(what);
        // The rows reuse one name, so the file is removed at the end of each round and no round
        // meets the bytes of another.
        const QString path = this->files.write(QStringLiteral("received"), bytes);
        // Asking for a move puts the file at stake: taking it before the check would lose the
        // sender's only copy of something the library then refuses.
        EXPECT_EQ(create(*this->app, fileAsset(type, path, {.shouldMoveFile = true})).error,
                  PhotoError::InvalidResource);
        EXPECT_TRUE(QFile::exists(path)) << "a refused file stays where it was";
        QFile::remove(path);
    }
    EXPECT_TRUE(fetch(*this->owner)->isEmpty());
    EXPECT_EQ(this->notices.changes.size(), 2u) << "only the two access settings were committed";
}

TYPED_TEST(PhotoStoreContract, MovedFileIsTakenAndItsNameKeptAsMetadataOnly) {
    this->allowApp(Status::Authorized);
    const QByteArray noise = noisePng(20000);
    const QString path = this->files.write(QStringLiteral("incoming"), noise);
    // Read as a path from the Originals folder, this climbs two levels, enters and leaves
    // Pictures, and ends as a hidden file beside the library folder.
    const QString hostileName = QStringLiteral("../../Pictures/../.hidden.png");
    const auto created =
        create(*this->app, fileAsset(ResourceType::Photo, path,
                                     {.originalFilename = hostileName, .shouldMoveFile = true}));
    ASSERT_FALSE(created.error);
    EXPECT_FALSE(QFile::exists(path)) << "the library took the file";

    const AssetRef asset = this->assetOf(*this->app, created.identifier);
    ASSERT_TRUE(asset);
    const AssetResource& resource = asset->resources.at(0);
    EXPECT_EQ(resource.originalFilename, hostileName);
    EXPECT_EQ(resource.typeIdentifier, QStringLiteral("public.png"));

    // The bytes come back in several pieces, then one completion.
    QByteArray read;
    int pieces = 0;
    EXPECT_FALSE(this->readAll(resource, &read, &pieces));
    EXPECT_EQ(read, noise);
    // Adding 4095 rounds the division up, so a last short piece counts: 20000 bytes would make
    // 24095 / 4096 = 5 pieces.
    EXPECT_EQ(pieces, int((noise.size() + 4095) / 4096));

    // Cancelled after the first piece: nothing more, and one completion that says so.
    int afterCancel = 0;
    RequestId id = 0;
    const auto ending = waitFor<std::optional<PhotoError>>([&](auto done) {
        // The data callback cancels through `id`, which is set when this call returns, so the
        // first piece has to arrive after that.
        id = this->app->requestData(
            resource,
            [&](const QByteArray&) {
                ++afterCancel;
                this->app->cancelDataRequest(id);
            },
            std::move(done));
    });
    EXPECT_EQ(ending, PhotoError::UserCancelled);
    EXPECT_EQ(afterCancel, 1);

    // The branch is discarded at compile time for the library in memory, which therefore needs no
    // folder to look into.
    if constexpr (TypeParam::onDisk) {
        const QStringList stored =
            QDir(this->backend.folder() + QStringLiteral("/Originals")).entryList(QDir::Files);
        ASSERT_EQ(stored.size(), 1);
        EXPECT_FALSE(QUuid::fromString(stored[0]).isNull()) << "files are named by the store, not the sender";
        EXPECT_FALSE(QFile::exists(this->backend.root.file(QStringLiteral(".hidden.png"))));
    }
}

TYPED_TEST(PhotoStoreContract, ImagesComeScaledAndTurnedAsDisplayed) {
    this->allowApp(Status::Authorized);
    // Orientation 6 means a quarter turn clockwise for display, so the stored 40 x 20 is reported
    // as 20 x 40 below. The movie's rotation of 90 turns 64 x 48 into 48 x 64 in the same way.
    const QByteArray turnedJpeg = jpegWithOrientation({40, 20}, 6);
    const QString turned = create(*this->app, photo(turnedJpeg)).identifier;
    const QString video =
        create(*this->app,
               fileAsset(ResourceType::Video, this->movie(QStringLiteral("r.mp4"), {.rotation = 90})))
            .identifier;
    const QString square = create(*this->app, photo(image("png", {30, 30}))).identifier;
    const AssetRef turnedAsset = this->assetOf(*this->app, turned);
    const AssetRef videoAsset = this->assetOf(*this->app, video);
    const AssetRef squareAsset = this->assetOf(*this->app, square);
    ASSERT_TRUE(turnedAsset && videoAsset && squareAsset);
    EXPECT_EQ(turnedAsset->pixelSize, QSize(20, 40));
    EXPECT_EQ(videoAsset->pixelSize, QSize(48, 64));

    // Fit takes the smaller scale and fill the larger. For 20 x 40 into 10 x 10 these are 0.25 and
    // 0.5, giving 5 x 10 and 10 x 20; what overflows when filling is not cut off. The target of
    // 1000 leaves the size alone, as pictures are not enlarged. The video fits 24 x 24 at 0.375,
    // which makes 18 x 24.
    const struct {
        AssetRef asset;
        QSize target;
        ContentMode mode;
        QSize expected;
    } cases[] = {
        {turnedAsset, {10, 10}, ContentMode::AspectFit, {5, 10}},
        {turnedAsset, {10, 10}, ContentMode::AspectFill, {10, 20}},
        {turnedAsset, {1000, 1000}, ContentMode::AspectFit, {20, 40}},
        {videoAsset, {24, 24}, ContentMode::AspectFit, {18, 24}},
        {squareAsset, {15, 5}, ContentMode::AspectFill, {15, 15}},
    };
    for (const auto& [asset, target, mode, expected] : cases) {
        SCOPED_TRACE(asset->localIdentifier.toStdString());
        const auto answer = this->requestImage(asset, target, mode);
        EXPECT_FALSE(answer.info.error);
        EXPECT_FALSE(answer.info.cancelled);
        EXPECT_EQ(answer.image.size(), expected);
    }
    // Turned clockwise for display: the stored left half (red) is on top.
    const QImage upright = this->requestImage(turnedAsset, {20, 40}, ContentMode::AspectFit).image;
    // One point from the upper half and one from the lower, well away from the border between the
    // colours, with room for JPEG losses.
    EXPECT_GT(qRed(upright.pixel(10, 5)), 200);
    EXPECT_GT(qBlue(upright.pixel(10, 35)), 200);

    // A cancelled request answers once, cancelled; a later request shows nothing else came for it.
    int calls = 0;
    ImageResultInfo cancelledInfo;
    const RequestId id = this->app->requestImage(turnedAsset, {10, 10}, ContentMode::AspectFit,
                                                 [&](QImage picture, ImageResultInfo info) {
                                                     ++calls;
                                                     cancelledInfo = info;
                                                     EXPECT_TRUE(picture.isNull());
                                                 });
    // Cancelled before the event loop runs again, so the answer cannot have been delivered yet.
    this->app->cancelImageRequest(id);
    EXPECT_EQ(calls, 0) << "answered inside the call";
    EXPECT_FALSE(this->requestImage(turnedAsset, {10, 10}, ContentMode::AspectFit).image.isNull());
    EXPECT_EQ(calls, 1);
    EXPECT_TRUE(cancelledInfo.cancelled);

    // Image data is the original bytes; a video has none.
    const auto data = [this](const AssetRef& asset) {
        return waitFor<std::pair<QByteArray, ImageResultInfo>>([&](auto done) {
            this->app->requestImageData(asset, [done](QByteArray bytes, QString type, ImageResultInfo info) {
                EXPECT_EQ(type, bytes.isEmpty() ? QString() : QStringLiteral("public.jpeg"));
                done(std::pair{bytes, info});
            });
        });
    };
    // Compared byte for byte: the data keeps its stored orientation, unlike the images above,
    // which are turned and scaled.
    EXPECT_EQ(data(turnedAsset).first, turnedJpeg);
    EXPECT_EQ(data(videoAsset).second.error, PhotoError::RequestNotSupportedForAsset);
}

TYPED_TEST(PhotoStoreContract, AuthorizationRequestAsksOnce) {
    int asked = 0;
    // Keeps the reply so that the test decides when the user answers, which leaves time for a
    // second request while the first is still open.
    std::function<void(Status)> answer;
    auto asking =
        this->backend.open({.askForAccess = [&](AccessLevel level, std::function<void(Status)> reply) {
            EXPECT_EQ(level, AccessLevel::ReadWrite);
            ++asked;
            answer = std::move(reply);
        }});
    std::vector<Status> answers;
    const auto record = [&](Status status) { answers.push_back(status); };
    asking->requestAuthorization(AccessLevel::ReadWrite, record);
    asking->requestAuthorization(AccessLevel::ReadWrite, record);
    // Checked before the event loop runs: the first request shows the prompt inside the call, and
    // the second joins it. It has to hold, as `answer` would be empty otherwise.
    ASSERT_EQ(asked, 1);
    answer(Status::Limited);
    // The single reply settles both waiting requests.
    ASSERT_TRUE(runEventLoopUntil([&] { return answers.size() == 2; }));
    EXPECT_EQ(answers, (std::vector<Status>{Status::Limited, Status::Limited}));

    // The status is decided by now, so this one is answered from it without a prompt, as the count
    // of `asked` confirms.
    asking->requestAuthorization(AccessLevel::ReadWrite, record);
    ASSERT_TRUE(runEventLoopUntil([&] { return answers.size() == 3; }));
    EXPECT_EQ(answers.back(), Status::Limited);
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(asking->authorizationStatus(AccessLevel::ReadWrite), Status::Limited);
    // An answer for one access level leaves the other undecided.
    EXPECT_EQ(asking->authorizationStatus(AccessLevel::AddOnly), Status::NotDetermined);

    // Without a prompt a request answers the status as it is.
    EXPECT_EQ(
        waitFor<Status>([&](auto done) { this->app->requestAuthorization(AccessLevel::AddOnly, done); }),
        Status::NotDetermined);
}

} // namespace
} // namespace tavrin::photostore::test
