#pragma once

#include <memory>

namespace tavrin::photostore {

// A photo library kept in memory, for tests. Stores opened on the same MemoryLibrary share one library,
// as stores opened on one folder do: each sees the others' commits as outside changes.
class MemoryLibrary {
public:
    MemoryLibrary();

    struct Shared;
    const std::shared_ptr<Shared>& shared() const { return shared_; }

private:
    std::shared_ptr<Shared> shared_;
};

} // namespace tavrin::photostore
