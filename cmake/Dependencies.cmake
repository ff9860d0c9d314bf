# Every third-party package the program, its tests, benchmarks and fuzz
# targets use is found here, once. Targets below only link what they need.

find_package(Threads REQUIRED)
find_package(PkgConfig REQUIRED)
find_package(ZLIB REQUIRED)

find_package(Poco REQUIRED COMPONENTS Foundation Net Util XML JSON Zip NetSSL Crypto)

# ZeroMQ
pkg_check_modules(ZMQ REQUIRED IMPORTED_TARGET libzmq)
add_library(sondrell::zmq ALIAS PkgConfig::ZMQ)

# Lua 5.1 built as C++ so that Lua errors unwind C++ frames, with bit32 and
# the compat53 utf8 library.
find_path(LUA51_INCLUDE_DIR lua.h PATHS /usr/include/lua5.1 NO_DEFAULT_PATH REQUIRED)
find_library(LUA51_CXX_LIBRARY NAMES lua5.1-c++ REQUIRED)
find_library(LUA51_BIT32_LIBRARY NAMES lua5.1-bit32 REQUIRED)
find_library(LUA51_UTF8_LIBRARY NAMES lua5.1-compat53-utf8
             liblua5.1-compat53-utf8.so.0 REQUIRED)
add_library(sondrell_lua INTERFACE)
target_include_directories(sondrell_lua SYSTEM INTERFACE ${LUA51_INCLUDE_DIR})
target_link_libraries(sondrell_lua INTERFACE ${LUA51_CXX_LIBRARY} ${LUA51_BIT32_LIBRARY}
                      ${LUA51_UTF8_LIBRARY})
add_library(sondrell::lua ALIAS sondrell_lua)

find_package(glm REQUIRED)

# msgpack-c (C++ headers only)
find_package(msgpack REQUIRED PATHS /usr/lib/x86_64-linux-gnu/cmake/msgpackc-cxx)
add_library(sondrell_msgpack INTERFACE)
target_link_libraries(sondrell_msgpack INTERFACE msgpackc-cxx)
target_compile_definitions(sondrell_msgpack INTERFACE MSGPACK_NO_BOOST)
add_library(sondrell::msgpack ALIAS sondrell_msgpack)

# glslang needs Threads found first (done above) and glslang-tools installed.
find_package(glslang REQUIRED)
find_package(spirv_cross_core REQUIRED)
find_package(spirv_cross_glsl REQUIRED)
find_package(spirv_cross_hlsl REQUIRED)
find_package(spirv_cross_msl REQUIRED)
find_package(spirv_cross_cpp REQUIRED)

find_package(Freetype REQUIRED)
find_package(glfw3 REQUIRED)
pkg_check_modules(EPOXY REQUIRED IMPORTED_TARGET epoxy)
add_library(sondrell::epoxy ALIAS PkgConfig::EPOXY)

# Header-only helpers
find_path(STB_INCLUDE_DIR stb_image.h PATHS /usr/include/stb REQUIRED)
add_library(sondrell_stb INTERFACE)
target_include_directories(sondrell_stb SYSTEM INTERFACE ${STB_INCLUDE_DIR})
add_library(sondrell::stb ALIAS sondrell_stb)

find_package(utf8cpp REQUIRED)
add_library(sondrell_utf8cpp INTERFACE)
target_link_libraries(sondrell_utf8cpp INTERFACE utf8cpp)
add_library(sondrell::utf8cpp ALIAS sondrell_utf8cpp)

# oscpack
find_path(OSCPACK_INCLUDE_DIR osc/OscTypes.h PATHS /usr/include/oscpack REQUIRED)
find_library(OSCPACK_LIBRARY NAMES oscpack REQUIRED)
add_library(sondrell_oscpack INTERFACE)
target_include_directories(sondrell_oscpack SYSTEM INTERFACE ${OSCPACK_INCLUDE_DIR})
target_link_libraries(sondrell_oscpack INTERFACE ${OSCPACK_LIBRARY})
add_library(sondrell::oscpack ALIAS sondrell_oscpack)

# Zero-conf through Avahi's client library
pkg_check_modules(AVAHI REQUIRED IMPORTED_TARGET avahi-client)
add_library(sondrell::avahi ALIAS PkgConfig::AVAHI)

# D-Bus (libdbus): sleep and screen-saver notices and the screen saver's inhibit.
pkg_check_modules(DBUS REQUIRED IMPORTED_TARGET dbus-1)
add_library(sondrell::dbus ALIAS PkgConfig::DBUS)

find_package(CURL REQUIRED)

# JUCE, built as our own static library of the modules we use. Compiled only
# when a target links sondrell::juce.
find_package(JUCE CONFIG REQUIRED)
pkg_check_modules(ALSA REQUIRED IMPORTED_TARGET alsa)
add_library(sondrell_juce STATIC EXCLUDE_FROM_ALL)
_juce_initialise_target(sondrell_juce VERSION 1.0.0)
target_link_libraries(sondrell_juce
    PRIVATE juce::juce_core juce::juce_events juce::juce_audio_basics
            juce::juce_audio_devices juce::juce_audio_formats juce::juce_dsp)
target_compile_definitions(sondrell_juce
    PUBLIC JUCE_USE_CURL=1 JUCE_USE_OGGVORBIS=0 JUCE_USE_FLAC=0 JUCE_WEB_BROWSER=0
           JUCE_STANDALONE_APPLICATION=0 JUCE_GLOBAL_MODULE_SETTINGS_INCLUDED=1
           JUCE_MODAL_LOOPS_PERMITTED=0 JUCE_JACK=0 JUCE_ALSA=1
           JUCE_DISABLE_JUCE_VERSION_PRINTING=1)
target_link_libraries(sondrell_juce PUBLIC CURL::libcurl PkgConfig::ALSA Threads::Threads ${CMAKE_DL_LIBS})
# Our code includes the module headers (v/v_audio/native/v_JUCE.h); the module flags must match the library's.
target_include_directories(sondrell_juce SYSTEM PUBLIC ${JUCE_MODULES_DIR})
target_compile_definitions(sondrell_juce
    PUBLIC JUCE_MODULE_AVAILABLE_juce_core=1 JUCE_MODULE_AVAILABLE_juce_events=1
           JUCE_MODULE_AVAILABLE_juce_audio_basics=1 JUCE_MODULE_AVAILABLE_juce_audio_devices=1
           JUCE_MODULE_AVAILABLE_juce_audio_formats=1 JUCE_MODULE_AVAILABLE_juce_dsp=1)
# The installed JUCE modules still call a libcurl query that libcurl has deprecated.
target_compile_options(sondrell_juce PRIVATE -Wno-deprecated-declarations)
# Installed third-party sources are not ours to check: the sanitizer and fuzzing builds compile them
# without instrumentation (our code's calls into them are still checked), which more than halves
# their compile time there. So does the ThreadSanitizer build; what JUCE's threads hand to ours passes
# through its locks, which the sanitizer sees in the system's thread library.
if(SONDRELL_SANITIZE OR SONDRELL_FUZZ OR SONDRELL_TSAN)
  target_compile_options(sondrell_juce PRIVATE -fno-sanitize=all)
endif()
add_library(sondrell::juce ALIAS sondrell_juce)

# Tests, benchmarks
if(SONDRELL_TESTS)
  find_package(GTest REQUIRED)
endif()
if(SONDRELL_BENCHMARKS)
  find_package(benchmark REQUIRED)
endif()
