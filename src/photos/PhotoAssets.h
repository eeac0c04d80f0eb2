#pragma once

#include "platform/photostore/Asset.h"
#include "platform/photostore/FetchResult.h"

#include <QHash>
#include <QLocale>
#include <QString>
#include <QStringList>
#include <QUuid>
#include <atomic>
#include <memory>
#include <optional>
#include <vector>

namespace tavrin::photos {

// The photos and videos the Photos tab shows, oldest first by the date they were added to the library
// (the creation date for an asset without one). A value: copies are independent, and a copy costs the
// same whatever the length (the elements are shared until one of the copies changes). An insertion near
// the newest end leaves the shared index of the older positions alone, so it is not copied.
class PhotoAssets {
public:
    // The empty list, with no fetch result.
    PhotoAssets();

    // The list of `result` in display order. Stops early, with a partial list to be discarded, once
    // `cancelled` is set; may run on any thread.
    static PhotoAssets ordered(const photostore::FetchResultRef& result,
                               const std::atomic<bool>* cancelled = nullptr);

    // Adds the assets at their sorted places, skipping those listed already. With an authoritative
    // result (which holds the assets), equal dates keep its order and it becomes the list's result.
    // Without one, an asset whose dates both equal an element's met on the way is left out.
    void insert(const std::vector<photostore::AssetRef>& assets,
                const photostore::FetchResultRef& authoritativeResult = nullptr);

    std::size_t count() const { return assets_->size(); }
    bool isEmpty() const { return assets_->empty(); }
    // Precondition: position < count().
    const photostore::AssetRef& operator[](std::size_t position) const { return (*assets_)[position]; }
    const std::vector<photostore::AssetRef>& elements() const { return *assets_; }
    const QStringList& identifiers() const { return identifiers_; }
    std::optional<std::size_t> indexOf(const QString& localIdentifier) const;
    bool contains(const QString& localIdentifier) const { return indexOf(localIdentifier).has_value(); }

    const photostore::FetchResultRef& result() const { return result_; }
    // Renewed by every construction and insert, so a changed list is noticed cheaply.
    const QUuid& revision() const { return revision_; }

private:
    using Elements = std::vector<photostore::AssetRef>;
    using Index = QHash<QString, std::size_t>;

    // Positions from `position` on move to the list's own index; once that grows long the whole index
    // is made anew and shared.
    void reindexFrom(std::size_t position);

    photostore::FetchResultRef result_;
    QUuid revision_;
    // Never changed once made: an insert makes a new one.
    std::shared_ptr<const Elements> assets_;
    QStringList identifiers_;
    // Where each identifier is: below `sharedBelow_` as the shared index says (its copies share it, and
    // an insertion at the newest end leaves it alone), from there on as the list's own index says.
    std::shared_ptr<const Index> sharedIndex_;
    std::size_t sharedBelow_ = 0;
    Index ownIndex_;
};

// The resource holding an asset's original photo or video; none when it has none of its kind.
const photostore::AssetResource* originalMediaResource(const photostore::Asset& asset);
// Whether an image asset's original is a PNG file.
bool isPng(const photostore::Asset& asset);
// The spoken title of an asset: "Photo, " or "Video, " and its creation date in `locale`'s abbreviated
// date and short time, in local time; "Photo" or "Video" alone without a date.
QString photoTitle(const photostore::Asset& asset, const QLocale& locale = QLocale());
// `locale`'s date with an abbreviated month and no weekday ("Dec 18, 2026").
QString abbreviatedDate(const QDate& date, const QLocale& locale);

} // namespace tavrin::photos
