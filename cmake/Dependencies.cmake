find_package(CLI11 REQUIRED)
find_package(CURL REQUIRED)
find_package(ODBC REQUIRED)
find_package(OpenSSL REQUIRED COMPONENTS Crypto)
find_package(Threads REQUIRED)

# Debian's ACE comes without a CMake package.
find_library(ACE_LIBRARY ACE REQUIRED)
add_library(ACE::ACE UNKNOWN IMPORTED)
set_target_properties(ACE::ACE PROPERTIES IMPORTED_LOCATION ${ACE_LIBRARY})

# Debian's stb comes as one library of all its parts, without a CMake package.
find_library(STB_LIBRARY stb REQUIRED)
