# One interface target carries the language level, warnings and Qt strictness for every target.
add_library(vistrelo_common INTERFACE)
target_compile_features(vistrelo_common INTERFACE cxx_std_20)
target_compile_options(vistrelo_common INTERFACE -Wall -Wextra)
target_compile_definitions(vistrelo_common INTERFACE
  QT_NO_NARROWING_CONVERSIONS_IN_CONNECT
  QT_NO_URL_CAST_FROM_STRING
  QT_DISABLE_DEPRECATED_BEFORE=0x060400)
set(CMAKE_CXX_EXTENSIONS OFF)

if(VISTRELO_SANITIZE)
  target_compile_options(vistrelo_common INTERFACE
    -fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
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
