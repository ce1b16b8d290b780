#include "platform/JpegFile.h"

#include "platform/File.h"

#include <memory>
#include <optional>
#include <string>

#include <stb/stb_image.h>
#include <stb/stb_image_write.h>

namespace platform {
namespace {

constexpr int quality = 90;

void append(void* context, void* data, int size) {
    static_cast<std::string*>(context)->append(static_cast<const char*>(data), static_cast<std::size_t>(size));
}

} // namespace

bool convertBmpToJpeg(std::string_view bmpPath, std::string_view jpegPath) {
    const std::optional<std::string> bitmap = readFile(bmpPath);
    if (!bitmap || bitmap->empty() || bitmap->size() > std::size_t{64} * 1024 * 1024)
        return false;
    int width = 0;
    int height = 0;
    int channels = 0;
    const std::unique_ptr<stbi_uc, void (*)(void*)> pixels{
        stbi_load_from_memory(reinterpret_cast<const stbi_uc*>(bitmap->data()), static_cast<int>(bitmap->size()),
                              &width, &height, &channels, 3),
        stbi_image_free};
    if (!pixels)
        return false;
    std::string jpeg;
    if (stbi_write_jpg_to_func(append, &jpeg, width, height, 3, pixels.get(), quality) == 0)
        return false;
    return replaceFile(jpegPath, jpeg);
}

} // namespace platform
