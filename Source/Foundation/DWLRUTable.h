// A thread-safe table of fixed capacity that forgets its least recently used entry when a new
// key arrives and the table is full. It bounds the shared picture caches and the elements'
// rendered-content cache, which are filled and read from the main thread and from background
// renderers at once.
//
// Value is a nullable handle (std::shared_ptr, QVariant, std::any, ...): a default-constructed
// Value is the "nothing" answer of objectForKey. The answer is a copy of the stored handle, so
// the object stays valid for the caller after the lock is released and after an eviction.
//
// The order list is kept exactly as the shared caches have always kept it, orphans included:
// it may hold empty slots and keys that were removed while they were the most recent one. The
// capacity test counts those orphans, which is what decides the eviction order (see the tests).
#pragma once

#include <QHash>

#include <algorithm>
#include <concepts>
#include <cstddef>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <unordered_map>
#include <vector>

// Hashes keys with Qt's qHash when the key type has one (QString, QUrl, QByteArray, ...),
// otherwise with std::hash (pointers, integers, std::string).
template <typename Key>
struct DWLRUKeyHash
{
    std::size_t operator()(const Key& key) const
    {
        if constexpr (requires(const Key& k) { qHash(k, size_t(0)); })
            return std::size_t(qHash(key, size_t(0)));
        else
            return std::hash<Key>{}(key);
    }
};

template <typename Key, typename Value, typename Hash = DWLRUKeyHash<Key>,
          typename KeyEqual = std::equal_to<Key>>
class DWLRUTable
{
public:
    // A new table of that capacity; a capacity below 1 is taken as 1.
    static std::shared_ptr<DWLRUTable> LRUTableWithCapacity(int capacity)
    {
        return std::make_shared<DWLRUTable>(capacity);
    }

    explicit DWLRUTable(int capacity) : _capacity(std::max(capacity, 1)) {}

    DWLRUTable(const DWLRUTable&) = delete;
    DWLRUTable& operator=(const DWLRUTable&) = delete;

    int capacity() const { return _capacity; }

    // The object stored under the key, or Value{}; a hit makes the key the most recent one.
    Value objectForKey(const Key& key)
    {
        std::lock_guard<std::mutex> guard(_lock);
        auto found = _table.find(key);
        if (found == _table.end())
            return Value{};
        Value object = found->second;
        _updateLRUForKey(key, false);
        return object;
    }

    // Stores the object under the key. A new key in a full table first evicts the key in the
    // first slot of the compacted order list. With a cost limit, least recently used entries
    // then go until the total cost fits again (the entry just stored always stays).
    void setObject(const Value& object, const Key& key)
    {
        std::lock_guard<std::mutex> guard(_lock);
        auto found = _table.find(key);
        if (found == _table.end()) {
            _compact();
            if (_lruTable.size() >= std::size_t(_capacity)) {
                Key oldest = std::move(*_lruTable.front());
                _lruTable.front().reset();
                _eraseLocked(oldest);
            }
        } else {
            _totalCost -= _costLocked(found->second);
        }
        _table.insert_or_assign(key, object);
        _totalCost += _costLocked(object);
        _updateLRUForKey(key, false);
        _evictForCostLocked(key);
    }

    void removeObjectForKey(const Key& key)
    {
        std::lock_guard<std::mutex> guard(_lock);
        auto found = _table.find(key);
        if (found == _table.end())
            return;
        _totalCost -= _costLocked(found->second);
        _table.erase(found);
        _updateLRUForKey(key, true);
    }

    void clear()
    {
        std::lock_guard<std::mutex> guard(_lock);
        std::unordered_map<Key, Value, Hash, KeyEqual>().swap(_table);
        std::vector<std::optional<Key>>().swap(_lruTable);
        _totalCost = 0;
    }

    // Bounds the entries by their summed cost as well as by their count (for tables of
    // pictures: their bytes). A limit of 0 removes the bound. Applies from the next store.
    void setTotalCostLimit(std::size_t limit, std::function<std::size_t(const Value&)> costOf)
    {
        std::lock_guard<std::mutex> guard(_lock);
        _costLimit = limit;
        _costOf = std::move(costOf);
        _totalCost = 0;
        for (const auto& entry : _table)
            _totalCost += _costLocked(entry.second);
    }
    std::size_t totalCost() const
    {
        std::lock_guard<std::mutex> guard(_lock);
        return _totalCost;
    }

    // Introspection for tests and diagnostics.
    std::size_t count() const
    {
        std::lock_guard<std::mutex> guard(_lock);
        return _table.size();
    }
    bool containsKey(const Key& key) const
    {
        std::lock_guard<std::mutex> guard(_lock);
        return _table.find(key) != _table.end();
    }
    // The order list as it stands, least recently used first; empty slots are std::nullopt.
    std::vector<std::optional<Key>> orderSlots() const
    {
        std::lock_guard<std::mutex> guard(_lock);
        return _lruTable;
    }

private:
    // Keeps the order list; runs inside the caller's lock.
    void _updateLRUForKey(const Key& key, bool removed)
    {
        KeyEqual equal;
        // Already the most recent. This also holds when removing, so a removed key that was the
        // most recent stays behind as an orphan.
        if (!_lruTable.empty() && _lruTable.back() && equal(*_lruTable.back(), key))
            return;
        for (auto slot = _lruTable.rbegin(); slot != _lruTable.rend(); ++slot) {
            if (*slot && equal(**slot, key)) {
                slot->reset();
                break;
            }
        }
        if (removed)
            return;
        _lruTable.emplace_back(key);
        if (_lruTable.size() > 2 * std::size_t(_capacity))
            _compact();
    }

    std::size_t _costLocked(const Value& value) const { return _costOf ? _costOf(value) : 0; }

    void _eraseLocked(const Key& key)
    {
        auto found = _table.find(key);
        if (found == _table.end())
            return;
        _totalCost -= _costLocked(found->second);
        _table.erase(found);
    }

    // Drops least recently used entries, never keep, while the total cost is over the limit.
    void _evictForCostLocked(const Key& keep)
    {
        if (_costLimit == 0 || _totalCost <= _costLimit)
            return;
        KeyEqual equal;
        for (auto& slot : _lruTable) {
            if (_totalCost <= _costLimit)
                break;
            if (!slot || equal(*slot, keep))
                continue;
            Key oldest = std::move(*slot);
            slot.reset();
            _eraseLocked(oldest);
        }
        _compact();
    }

    void _compact()
    {
        _lruTable.erase(std::remove_if(_lruTable.begin(), _lruTable.end(),
                                       [](const std::optional<Key>& slot) { return !slot; }),
                        _lruTable.end());
    }

    const int _capacity;
    std::size_t _costLimit = 0;
    std::size_t _totalCost = 0;
    std::function<std::size_t(const Value&)> _costOf;
    std::unordered_map<Key, Value, Hash, KeyEqual> _table;
    std::vector<std::optional<Key>> _lruTable;
    mutable std::mutex _lock;
};
