# Pass with -C when configuring on a Mac: these must be known before the compilers are probed,
# so they cannot be set from the packaging folder. The minimum system comes from config.json.
file(READ "${CMAKE_CURRENT_LIST_DIR}/../../desktop/config.json" _config)
string(JSON _minimum GET "${_config}" macOS minimumSystemVersion)
set(CMAKE_OSX_ARCHITECTURES arm64 CACHE STRING "Apple silicon only")
set(CMAKE_OSX_DEPLOYMENT_TARGET "${_minimum}" CACHE STRING "Oldest macOS the bundle runs on")
