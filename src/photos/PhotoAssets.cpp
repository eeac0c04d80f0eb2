/*
 * Keeps assets sorted by date, finds their positions by identifier, and derives their type and
 * title. ordered() builds elements, identifiers and index together; insert() places each new asset
 * by binary search in one working copy, and reindexFrom() then repairs the positions. The shared
 * index below sharedBelow_ and the own index from there on must cover the whole list after each
 * insertion, because insert() looks up the next asset through them.
 */
#include "PhotoAssets.h"

#include "platform/uttype/UTType.h"

#include <QCoreApplication>
#include <QRegularExpression>
#include <algorithm>
#include <limits>

namespace tavrin::photos {
namespace {

using photostore::Asset;
using photostore::AssetRef;
using photostore::FetchResultRef;

// Milliseconds since the epoch; an absent date sorts before every other.
qint64 timeOf(const std::optional<QDateTime>& date) {
    return date && date->isValid() ? date->toMSecsSinceEpoch() : std::numeric_limits<qint64>::min();
}

// Only an absent added date falls back to the creation date; one that is present but invalid
// counts as no date.
qint64 orderTime(const Asset& asset) {
    return timeOf(asset.addedDate ? asset.addedDate : asset.creationDate);
}

// How many positions the list's own index holds before the whole index is made anew.
constexpr std::size_t maxOwnPositions = 4096;

// An asset the result lacks ranks after those it holds.
std::size_t indexIn(const FetchResultRef& result, const Asset& asset) {
    return result->indexOf(asset.localIdentifier).value_or(std::numeric_limits<std::size_t>::max());
}

} // namespace

PhotoAssets::PhotoAssets()
    : revision_(QUuid::createUuid()), assets_(std::make_shared<const Elements>()),
      sharedIndex_(std::make_shared<const Index>()) {}

PhotoAssets PhotoAssets::ordered(const FetchResultRef& result, const std::atomic<bool>* cancelled) {
    const auto isCancelled = [cancelled] { return cancelled != nullptr && cancelled->load(); };
    PhotoAssets list;
    list.result_ = result;
    if (!result) {
        return list;
    }
    std::vector<std::pair<qint64, AssetRef>> dated;
    dated.reserve(result->count());
    for (const AssetRef& asset : result->assets()) {
        if (isCancelled()) {
            return list;
        }
        dated.emplace_back(orderTime(*asset), asset);
    }
    // Stability keeps equal dates in the result's order, the same tie-break insert() applies with
    // an authoritative result.
    std::stable_sort(dated.begin(), dated.end(),
                     [](const auto& left, const auto& right) { return left.first < right.first; });
    auto elements = std::make_shared<Elements>();
    auto index = std::make_shared<Index>();
    elements->reserve(dated.size());
    list.identifiers_.reserve(qsizetype(dated.size()));
    index->reserve(qsizetype(dated.size()));
    for (auto& [time, asset] : dated) {
        // A list abandoned here can hold identifiers without their elements, as assets_ is set
        // only at the end.
        if (isCancelled()) {
            return list;
        }
        index->insert(asset->localIdentifier, elements->size());
        list.identifiers_.append(asset->localIdentifier);
        elements->push_back(std::move(asset));
    }
    list.sharedBelow_ = elements->size();
    list.sharedIndex_ = std::move(index);
    list.assets_ = std::move(elements);
    return list;
}

void PhotoAssets::insert(const std::vector<AssetRef>& assets, const FetchResultRef& authoritativeResult) {
    std::shared_ptr<Elements> edited;
    for (const AssetRef& asset : assets) {
        if (contains(asset->localIdentifier)) {
            continue;
        }
        const qint64 order = orderTime(*asset);
        const qint64 created = timeOf(asset->creationDate);
        // Once a working copy exists the search must use it, or positions would miss the assets
        // inserted earlier in this call.
        const Elements& elements = edited ? *edited : *assets_;
        std::size_t low = 0;
        std::size_t high = elements.size();
        bool duplicate = false;
        // Finds the place after the last element that does not sort later. For order 20 among 10,
        // 20, 20, 30, with a tie that does not sort before, mid 2 moves low to 3, then mid 3 moves
        // high to 3, so the asset goes in just before 30.
        while (low < high) {
            const std::size_t mid = low + (high - low) / 2;
            const Asset& element = *elements[mid];
            const qint64 elementOrder = orderTime(element);
            bool before = false;
            if (order != elementOrder) {
                before = order < elementOrder;
            } else if (authoritativeResult) {
                before = indexIn(authoritativeResult, *asset) < indexIn(authoritativeResult, element);
            } else if (created == timeOf(element.creationDate)) {
                duplicate = true;
                break;
            } else {
                before = created < timeOf(element.creationDate);
            }
            if (before) {
                high = mid;
            } else {
                low = mid + 1;
            }
        }
        if (duplicate) {
            continue;
        }
        // Copied at the first real insertion, so other lists sharing assets_ keep theirs and a
        // call that adds nothing copies nothing.
        if (!edited) {
            edited = std::make_shared<Elements>(*assets_);
        }
        edited->insert(edited->begin() + std::ptrdiff_t(low), asset);
        identifiers_.insert(qsizetype(low), asset->localIdentifier);
        // Must follow the identifier's insertion, which it reads. An asset repeated in the same
        // batch is then found by contains() and skipped.
        reindexFrom(low);
    }
    if (edited) {
        assets_ = std::move(edited);
    }
    if (authoritativeResult) {
        result_ = authoritativeResult;
    }
    revision_ = QUuid::createUuid();
}

std::optional<std::size_t> PhotoAssets::indexOf(const QString& localIdentifier) const {
    // The own index goes first: an identifier that has moved may still have its old position in
    // the shared one.
    if (const auto own = ownIndex_.constFind(localIdentifier); own != ownIndex_.constEnd()) {
        return *own;
    }
    // The shared index's later positions are out of date: the own index has every identifier there.
    const auto shared = sharedIndex_->constFind(localIdentifier);
    return shared == sharedIndex_->constEnd() || *shared >= sharedBelow_ ? std::nullopt : std::optional(*shared);
}

void PhotoAssets::reindexFrom(std::size_t position) {
    const std::size_t count = std::size_t(identifiers_.size());
    // With 10000 shared positions, inserting at 9990 lowers this to 9990 and puts 11 positions in
    // the own index. Inserting at 100 would leave 9901 to cover, above maxOwnPositions, so
    // everything is indexed anew.
    sharedBelow_ = std::min(sharedBelow_, position);
    if (count - sharedBelow_ > maxOwnPositions) {
        // Copies of this list may still use the old index, so a new one replaces it rather than
        // editing it.
        auto index = std::make_shared<Index>();
        index->reserve(qsizetype(count));
        for (std::size_t at = 0; at < count; ++at) {
            index->insert(identifiers_[qsizetype(at)], at);
        }
        sharedIndex_ = std::move(index);
        sharedBelow_ = count;
        ownIndex_.clear();
        return;
    }
    // Starting at the insertion is enough: positions between sharedBelow_ and it were recorded by
    // earlier calls and have not moved.
    for (std::size_t at = position; at < count; ++at) {
        ownIndex_.insert(identifiers_[qsizetype(at)], at);
    }
}

// Returns the first match, as a pointer into the asset's own resources, so it must not outlive the
// asset.
const photostore::AssetResource* originalMediaResource(const Asset& asset) {
    const auto wanted = asset.mediaType == photostore::MediaType::Video ? photostore::ResourceType::Video
                                                                        : photostore::ResourceType::Photo;
    const auto found = std::find_if(asset.resources.begin(), asset.resources.end(),
                                    [wanted](const auto& resource) { return resource.type == wanted; });
    return found == asset.resources.end() ? nullptr : &*found;
}

bool isPng(const Asset& asset) {
    const photostore::AssetResource* original = originalMediaResource(asset);
    if (asset.mediaType != photostore::MediaType::Image || original == nullptr) {
        return false;
    }
    // Goes by the resource's declared type, without reading the file.
    const auto type = UTType::fromIdentifier(original->typeIdentifier);
    return type && type->conforms(UTType::png());
}


QString abbreviatedDate(const QDate& date, const QLocale& locale) {
    // Qt has no abbreviated style: the long one without its weekday and with the month's short name.
    QString format = locale.dateFormat(QLocale::LongFormat);
    // The first alternative takes a weekday with the separators after it, the second one at the
    // end with those before it. "dddd, MMMM d, yyyy" becomes "MMMM d, yyyy", then "MMM d, yyyy"
    // below. Requiring four letters spares the day number.
    static const QRegularExpression weekday(QStringLiteral("d{4}[\\s,\\x{060C}]*|[\\s,\\x{060C}]*d{4}"));
    format.remove(weekday);
    format.replace(QStringLiteral("MMMM"), QStringLiteral("MMM"));
    return locale.toString(date, format.trimmed());
}

QString photoTitle(const Asset& asset, const QLocale& locale) {
    const bool video = asset.mediaType == photostore::MediaType::Video;
    if (!asset.creationDate || !asset.creationDate->isValid()) {
        return video ? QCoreApplication::translate("PhotoAssets", "Video")
                     : QCoreApplication::translate("PhotoAssets", "Photo");
    }
    // Converted before being split, so the day follows the time: 23:30 UTC on the 18th reads as
    // 01:30 on the 19th at UTC+2.
    const QDateTime local = asset.creationDate->toLocalTime();
    const QString date = abbreviatedDate(local.date(), locale) + QStringLiteral(", ") +
                         locale.toString(local.time(), QLocale::ShortFormat);
    return (video ? QCoreApplication::translate("PhotoAssets", "Video, %1")
                  : QCoreApplication::translate("PhotoAssets", "Photo, %1"))
        .arg(date);
}

} // namespace tavrin::photos
