# What every target of the project shares: language level, warnings, Qt strictness and the
# Windows macros. Targets link voltari_options instead of touching global flags.
add_library(voltari_options INTERFACE)
add_library(Voltari::options ALIAS voltari_options)

target_compile_features(voltari_options INTERFACE cxx_std_20)
set(CMAKE_CXX_EXTENSIONS OFF)

target_compile_options(voltari_options INTERFACE -Wall -Wextra -Wpedantic)
if(VOLTARI_WERROR)
    target_compile_options(voltari_options INTERFACE -Werror)
endif()

target_compile_definitions(voltari_options INTERFACE
    QT_NO_CAST_FROM_ASCII
    QT_NO_CAST_TO_ASCII
    QT_NO_URL_CAST_FROM_STRING
    QT_NO_NARROWING_CONVERSIONS_IN_CONNECT
    QT_DISABLE_DEPRECATED_UP_TO=0x060400
    $<$<BOOL:${WIN32}>:NOMINMAX WIN32_LEAN_AND_MEAN UNICODE _UNICODE>)

if(VOLTARI_SANITIZE)
    target_compile_options(voltari_options INTERFACE
        -fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
    target_link_options(voltari_options INTERFACE -fsanitize=address,undefined)
endif()
