# One interface target carries the language level, warnings and Qt strictness for every target.
add_library(vistrelo_common INTERFACE)
target_compile_features(vistrelo_common INTERFACE cxx_std_20)
target_compile_options(vistrelo_common INTERFACE -Wall -Wextra)
target_compile_definitions(vistrelo_common INTERFACE
  QT_NO_NARROWING_CONVERSIONS_IN_CONNECT
  QT_NO_URL_CAST_FROM_STRING
  QT_DISABLE_DEPRECATED_BEFORE=0x060400)
set(CMAKE_CXX_EXTENSIONS OFF)

# A faster linker where one is installed: the build links some fifty test programs, each in
# seconds with the default linker and in a fraction of one with mold or lld.
include(CheckLinkerFlag)
foreach(linker mold lld)
  check_linker_flag(CXX -fuse-ld=${linker} VISTRELO_LINKER_${linker})
  if(VISTRELO_LINKER_${linker})
    add_link_options(-fuse-ld=${linker})
    break()
  endif()
endforeach()

# Set on every target made where the variable VISTRELO_TEST_CODE is on (the tests' folder).
define_property(TARGET PROPERTY VISTRELO_TEST_CODE INITIALIZE_FROM_VARIABLE VISTRELO_TEST_CODE)

if(VISTRELO_SANITIZE)
  # The tests' own files (targets with VISTRELO_TEST_CODE on) get AddressSanitizer only:
  # UBSan's checks made each of them compile half as slowly again, and every line of the
  # program that the tests run keeps both.
  set(undefined_checks "$<NOT:$<BOOL:$<TARGET_PROPERTY:VISTRELO_TEST_CODE>>>")
  target_compile_options(vistrelo_common INTERFACE -fsanitize=address -fno-omit-frame-pointer
    "$<${undefined_checks}:-fsanitize=undefined;-fno-sanitize-recover=undefined>")
  target_compile_definitions(vistrelo_common INTERFACE _GLIBCXX_ASSERTIONS)
  target_link_options(vistrelo_common INTERFACE -fsanitize=address,undefined)
  find_file(VISTRELO_GL_DRIVER swrast_dri.so PATHS /usr/lib/${CMAKE_LIBRARY_ARCHITECTURE}/dri
    NO_DEFAULT_PATH)
  if(VISTRELO_GL_DRIVER)
    target_sources(vistrelo_common INTERFACE ${CMAKE_CURRENT_LIST_DIR}/keep_gl_driver_loaded.cpp)
    target_compile_definitions(vistrelo_common INTERFACE VISTRELO_GL_DRIVER="${VISTRELO_GL_DRIVER}")
    target_link_libraries(vistrelo_common INTERFACE ${CMAKE_DL_LIBS})
  endif()
endif()

# The strict set for our own code: every conversion that can lose a sign or bits is written
# out, nothing shadows, nothing outside ISO C++. Qt's, libmpv's and X11's headers come in as
# system includes, so only our own lines are held to it.
set(VISTRELO_STRICT_WARNINGS "")
if(VISTRELO_WERROR)
  set(VISTRELO_STRICT_WARNINGS
    -Wshadow -Wconversion -Wsign-conversion -Wpedantic -Werror
    $<$<COMPILE_LANGUAGE:CXX>:-Wold-style-cast>)
endif()

# vistrelo_add_library(<name> <source>...): a static library of the program. Everything under
# src/ is included as "folder/file.h", and the library is built with the strict set.
function(vistrelo_add_library name)
  add_library(${name} STATIC ${ARGN})
  vistrelo_target_defaults(${name})
endfunction()

# The include path, the common options and the strict set, for a target of the program's own.
function(vistrelo_target_defaults target)
  target_include_directories(${target} PUBLIC ${PROJECT_SOURCE_DIR}/src)
  target_link_libraries(${target} PUBLIC vistrelo_common)
  target_compile_options(${target} PRIVATE ${VISTRELO_STRICT_WARNINGS})
endfunction()
