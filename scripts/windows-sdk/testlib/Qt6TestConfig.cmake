# Qt6::Test from the SDK's separately built Qt Test (see CMakeLists.txt beside this file).
get_filename_component(_qt6test_prefix "${CMAKE_CURRENT_LIST_DIR}/../../.." ABSOLUTE)
include(CMakeFindDependencyMacro)
find_dependency(Qt6Core)
if(NOT TARGET Qt6::Test)
    add_library(Qt6::Test SHARED IMPORTED)
    set_target_properties(Qt6::Test PROPERTIES
        IMPORTED_LOCATION "${_qt6test_prefix}/bin/Qt6Test.dll"
        IMPORTED_IMPLIB "${_qt6test_prefix}/lib/libQt6Test.a"
        INTERFACE_INCLUDE_DIRECTORIES "${_qt6test_prefix}/include;${_qt6test_prefix}/include/QtTest"
        INTERFACE_LINK_LIBRARIES Qt6::Core
        INTERFACE_COMPILE_DEFINITIONS QT_TESTLIB_LIB)
    add_library(Qt::Test ALIAS Qt6::Test)
endif()
set(Qt6Test_FOUND TRUE)
unset(_qt6test_prefix)
