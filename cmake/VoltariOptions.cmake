# What every target of the project shares: language level, warnings, Qt strictness and the
# Windows macros. Targets link voltari_options instead of touching global flags.
add_library(voltari_options INTERFACE)
add_library(Voltari::options ALIAS voltari_options)

target_compile_features(voltari_options INTERFACE cxx_std_20)
set(CMAKE_CXX_EXTENSIONS OFF)

# MSVC is true for clang-cl too, which takes the MSVC options.
if(MSVC)
    # /utf-8: the sources hold user texts in UTF-8, which MSVC would otherwise read in the
    # system's code page.
    target_compile_options(voltari_options INTERFACE /W4 /permissive- /utf-8)
    if(VOLTARI_WERROR)
        target_compile_options(voltari_options INTERFACE /WX)
    endif()
elseif(CMAKE_CXX_COMPILER_ID MATCHES "GNU|Clang")
    target_compile_options(voltari_options INTERFACE
        -Wall -Wextra -Wpedantic -Wold-style-cast -Wnon-virtual-dtor -Woverloaded-virtual)
    if(VOLTARI_WERROR)
        target_compile_options(voltari_options INTERFACE -Werror)
    endif()
endif()

target_compile_definitions(voltari_options INTERFACE
    QT_NO_CAST_FROM_ASCII
    QT_NO_CAST_TO_ASCII
    QT_NO_URL_CAST_FROM_STRING
    QT_NO_NARROWING_CONVERSIONS_IN_CONNECT
    QT_DISABLE_DEPRECATED_UP_TO=0x060400
    $<$<BOOL:${WIN32}>:NOMINMAX WIN32_LEAN_AND_MEAN UNICODE _UNICODE>)

if(VOLTARI_FUZZ)
    if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
        message(FATAL_ERROR "VOLTARI_FUZZ needs Clang (CXX=clang++)")
    endif()
    # Coverage for the fuzzer in every library; the fuzz targets link libFuzzer itself.
    target_compile_options(voltari_options INTERFACE
        -fsanitize=fuzzer-no-link,address,undefined -fno-omit-frame-pointer
        -fno-sanitize-recover=undefined)
    target_link_options(voltari_options INTERFACE -fsanitize=address,undefined)
endif()

if(VOLTARI_SANITIZE_THREAD)
    if(VOLTARI_SANITIZE OR VOLTARI_FUZZ OR NOT CMAKE_CXX_COMPILER_ID MATCHES "GNU|Clang")
        message(FATAL_ERROR "VOLTARI_SANITIZE_THREAD needs GCC or Clang and no other sanitizer")
    endif()
    target_compile_options(voltari_options INTERFACE -fsanitize=thread -fno-omit-frame-pointer)
    target_link_options(voltari_options INTERFACE -fsanitize=thread)
endif()

if(VOLTARI_SANITIZE)
    if(MSVC)
        # MSVC has AddressSanitizer only, no UndefinedBehaviorSanitizer. Its run-time library
        # is linked by itself; incremental linking and the run-time checks of Debug builds
        # (/RTC1) cannot be combined with it.
        target_compile_options(voltari_options INTERFACE /fsanitize=address)
        target_link_options(voltari_options INTERFACE /INCREMENTAL:NO)
        string(REGEX REPLACE "/RTC[1csu]*" "" CMAKE_CXX_FLAGS_DEBUG "${CMAKE_CXX_FLAGS_DEBUG}")
    elseif(CMAKE_CXX_COMPILER_ID MATCHES "GNU|Clang")
        target_compile_options(voltari_options INTERFACE
            -fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
        target_link_options(voltari_options INTERFACE -fsanitize=address,undefined)
    endif()
endif()
