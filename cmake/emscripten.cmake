# Builds the WebAssembly module with the emscripten that is on the PATH,
# however it was installed: its CMake platform file sits beside the real emcc.
find_program(QM2TXT_EMCC emcc REQUIRED)
file(REAL_PATH "${QM2TXT_EMCC}" emcc)
get_filename_component(emscripten_root "${emcc}" DIRECTORY)
include("${emscripten_root}/cmake/Modules/Platform/Emscripten.cmake")

# emcc's JavaScript tools need acorn: emsdk ships it beside emcc, Debian as a
# package of its own, which a node from elsewhere does not look in.
find_path(QM2TXT_NODE_MODULES acorn/package.json
  HINTS "${emscripten_root}/node_modules" ENV NODE_PATH
  PATHS /usr/share/nodejs /usr/lib/node_modules
  NO_CMAKE_FIND_ROOT_PATH
  DOC "The folder of node modules that holds acorn, for emcc's tools")
if(QM2TXT_NODE_MODULES)
  set(CMAKE_CXX_LINKER_LAUNCHER "${CMAKE_COMMAND}" -E env "NODE_PATH=${QM2TXT_NODE_MODULES}")
endif()
