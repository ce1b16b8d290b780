#pragma once

#include <string>
#include <string_view>

namespace Q7 {

// ".\img\<id><extension>", where an ID card's photo is kept (".bmp" decoded, ".wlt" as the card sent it, ".jpg"
// converted); the empty text when the ID number is no plain name and so may name no file.
std::string photoFileOf(std::string_view id, std::string_view extension = ".bmp");

} // namespace Q7
