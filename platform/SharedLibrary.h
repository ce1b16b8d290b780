#pragma once

#include <filesystem>

namespace platform {

// Keeps a shared library loaded.
class SharedLibrary {
public:
    // Throws std::runtime_error with the loader's reason.
    explicit SharedLibrary(const std::filesystem::path& file);
    ~SharedLibrary();
    SharedLibrary(const SharedLibrary&) = delete;
    SharedLibrary& operator=(const SharedLibrary&) = delete;

    // Null when the library has no such function.
    template <class Function>
    Function* find(const char* name) const {
        return reinterpret_cast<Function*>(findSymbol(name));
    }

private:
    void* findSymbol(const char* name) const;

    void* handle;
};

} // namespace platform
