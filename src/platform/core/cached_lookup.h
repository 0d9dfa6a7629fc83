#pragma once
// A component found by a search (on an object, up its parents, in its children) and kept
// until the world's components or parents change (World::hierarchyVersion()) or the one found
// is being destroyed, which a search would skip. A hook that asks every frame then searches,
// and casts, only after such a change.
#include <utility>

namespace engine {

template <typename T>
class CachedLookup {
public:
    // `search()` returns the T* (or null) as a search now would.
    template <typename Search>
    T* get(unsigned long long hierarchyVersion, Search&& search) {
        if (version_ != hierarchyVersion || (found_ && found_->isDestroyed())) {
            found_ = std::forward<Search>(search)();
            version_ = hierarchyVersion;
        }
        return found_;
    }

private:
    // Never read once freed: freeing a component changes the version first.
    T* found_ = nullptr;
    unsigned long long version_ = 0;  // versions start at 1
};

} // namespace engine
