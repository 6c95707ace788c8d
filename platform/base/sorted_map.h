// sorted_map.h: a map kept as one vector of (key, value) pairs in key order.
//
// The window system keys a handful of entries by handle or id (windows, shared
// segments, CRTCs); a search of a short array serves them as well as a tree would, and
// the tree's code is in libstdc++.so, which the program does not load
// (cmake/cxx_runtime.cmake). Inserting or erasing moves the entries after it: hold no
// pointer or iterator into the map across either, and keep a value that must stay put
// behind a unique_ptr.
#ifndef TAVRINEL_PLATFORM_BASE_SORTED_MAP_H
#define TAVRINEL_PLATFORM_BASE_SORTED_MAP_H

#include <algorithm>
#include <cstddef>
#include <tuple>
#include <utility>
#include <vector>

namespace base {

template <typename Key, typename Value>
class SortedMap {
 public:
  using value_type = std::pair<Key, Value>;
  using iterator = typename std::vector<value_type>::iterator;
  using const_iterator = typename std::vector<value_type>::const_iterator;

  iterator begin() { return entries_.begin(); }
  iterator end() { return entries_.end(); }
  const_iterator begin() const { return entries_.begin(); }
  const_iterator end() const { return entries_.end(); }
  bool empty() const { return entries_.empty(); }
  size_t size() const { return entries_.size(); }
  void clear() { entries_.clear(); }

  iterator find(const Key& key) {
    auto it = lowerBound(key);
    return it != entries_.end() && !(key < it->first) ? it : entries_.end();
  }
  const_iterator find(const Key& key) const { return const_cast<SortedMap*>(this)->find(key); }
  bool contains(const Key& key) const { return find(key) != end(); }

  // The value under `key`, made with `args` when the key is new.
  template <typename... Args>
  std::pair<iterator, bool> try_emplace(const Key& key, Args&&... args) {
    auto it = lowerBound(key);
    if (it != entries_.end() && !(key < it->first)) return {it, false};
    return {entries_.emplace(it, std::piecewise_construct, std::forward_as_tuple(key),
                             std::forward_as_tuple(std::forward<Args>(args)...)),
            true};
  }
  Value& operator[](const Key& key) { return try_emplace(key).first->second; }

  iterator erase(const_iterator it) { return entries_.erase(it); }
  size_t erase(const Key& key) {
    auto it = find(key);
    if (it == entries_.end()) return 0;
    entries_.erase(it);
    return 1;
  }

 private:
  iterator lowerBound(const Key& key) {
    return std::lower_bound(entries_.begin(), entries_.end(), key,
                            [](const value_type& e, const Key& k) { return e.first < k; });
  }

  std::vector<value_type> entries_;
};

}  // namespace base

#endif
