#include "platform/SharedLibrary.h"

#include <stdexcept>

#include <dlfcn.h>

namespace platform {

SharedLibrary::SharedLibrary(const std::filesystem::path& file)
    : handle{::dlopen(std::filesystem::absolute(file).c_str(), RTLD_NOW | RTLD_LOCAL)} {
    if (!handle)
        throw std::runtime_error{::dlerror()}; // NOLINT(concurrency-mt-unsafe): glibc keeps the text per thread
}

SharedLibrary::~SharedLibrary() {
    ::dlclose(handle);
}

void* SharedLibrary::findSymbol(const char* name) const {
    return ::dlsym(handle, name);
}

} // namespace platform
