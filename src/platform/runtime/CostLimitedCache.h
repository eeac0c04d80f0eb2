#pragma once

#include <QHash>
#include <QtGlobal>
#include <iterator>
#include <list>
#include <utility>

namespace tavrin {

// Values kept under keys, bounded by how many there are and by the sum of their costs (for pictures,
// their bitmap bytes); the least recently used go first. Not thread-safe: one owner's thread.
template <class Key, class Value> class CostLimitedCache {
public:
    CostLimitedCache(int countLimit, qint64 costLimit) : countLimit_(countLimit), costLimit_(costLimit) {}

    // The value under `key`, now the most recently used; null when there is none.
    Value* find(const Key& key) {
        const auto found = positions_.constFind(key);
        if (found == positions_.constEnd()) {
            return nullptr;
        }
        order_.splice(order_.begin(), order_, *found);
        return &order_.front().value;
    }

    // Keeps `value` under `key`, replacing what was there, then drops the least recently used until both
    // limits hold. A value costlier than the whole cache is not kept (and the old one under its key
    // goes). Answers whether it was kept.
    bool insert(const Key& key, Value value, qint64 cost) {
        remove(key);
        if (cost > costLimit_ || countLimit_ < 1) {
            return false;
        }
        order_.push_front({key, std::move(value), cost});
        positions_.insert(key, order_.begin());
        totalCost_ += cost;
        while (count() > countLimit_ || totalCost_ > costLimit_) {
            erase(std::prev(order_.end()));
        }
        return true;
    }

    void remove(const Key& key) {
        if (const auto found = positions_.constFind(key); found != positions_.constEnd()) {
            erase(*found);
        }
    }

    void clear() {
        order_.clear();
        positions_.clear();
        totalCost_ = 0;
    }

    int count() const { return int(order_.size()); }
    qint64 totalCost() const { return totalCost_; }
    bool contains(const Key& key) const { return positions_.contains(key); }
    qint64 costLimit() const { return costLimit_; }

private:
    struct Entry {
        Key key;
        Value value;
        qint64 cost;
    };
    using Order = std::list<Entry>;

    void erase(typename Order::iterator position) {
        totalCost_ -= position->cost;
        positions_.remove(position->key);
        order_.erase(position);
    }

    int countLimit_;
    qint64 costLimit_;
    qint64 totalCost_ = 0;
    // Most recently used first.
    Order order_;
    QHash<Key, typename Order::iterator> positions_;
};

} // namespace tavrin
