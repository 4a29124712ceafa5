# game_includes.cmake - the game's sources include the kit's kit.h, their own headers and the C++
# standard library, nothing else. Linking the libraries PRIVATE to the kit hides <SDL.h>, but not the
# headers that live straight in /usr/include (<png.h>, <SDL2/SDL.h>), nor the kit's other headers.
#   cmake -DGAME_DIR=.../game -P game_includes.cmake
file(GLOB sources "${GAME_DIR}/*.cpp" "${GAME_DIR}/*.h")
set(faults "")
foreach(source ${sources})
  file(STRINGS "${source}" lines REGEX "^[ \t]*#[ \t]*include")
  get_filename_component(name "${source}" NAME)
  foreach(line ${lines})
    if(line MATCHES "include[ \t]*\"kit/kit\\.h\"")
      continue()
    elseif(line MATCHES "include[ \t]*\"([A-Za-z0-9_]+\\.h)\"" AND EXISTS "${GAME_DIR}/${CMAKE_MATCH_1}")
      continue()
    elseif(line MATCHES "include[ \t]*<[a-z_]+>")  # <cmath>, <cstdint>: no dot, no folder
      continue()
    endif()
    string(APPEND faults "\n  ${name}: ${line}")
  endforeach()
endforeach()
if(faults)
  message(FATAL_ERROR "game/ may include only \"kit/kit.h\", its own headers and the C++ standard library:${faults}")
endif()
list(LENGTH sources count)
message(STATUS "${count} game sources include only the kit, their own headers and the standard library")
