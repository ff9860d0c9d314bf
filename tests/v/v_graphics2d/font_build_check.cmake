# Checks of the font build run as scripts (cmake -P), each given MODE and SOURCE_DIR:
# - MODE=missing: the tool check on an empty modules folder must stop with a line naming
#   scripts/setup.sh;
# - MODE=present: the same check on the checkout's node_modules must pass;
# - MODE=install: installing the "fonts" component of BUILD_DIR into a fresh prefix must give the
#   licence text of every face the program carries.

if(MODE STREQUAL "missing" OR MODE STREQUAL "present")
  if(MODE STREQUAL "missing")
    set(modules ${WORK_DIR}/empty/node_modules)
    file(REMOVE_RECURSE ${WORK_DIR}/empty)
    file(MAKE_DIRECTORY ${modules})
  else()
    set(modules ${SOURCE_DIR}/scripts/fonts/node_modules)
  endif()
  # The check runs in a child so its stop can be seen from here.
  file(WRITE ${WORK_DIR}/check.cmake
    "include(${SOURCE_DIR}/cmake/SondrellFonts.cmake)\n"
    "sondrell_check_font_tools(${modules} /usr/bin/python3 /usr/share/fonts/truetype/dejavu)\n")
  execute_process(COMMAND ${CMAKE_COMMAND} -P ${WORK_DIR}/check.cmake RESULT_VARIABLE result
    OUTPUT_VARIABLE out ERROR_VARIABLE out)
  if(MODE STREQUAL "missing")
    if(result EQUAL 0)
      message(FATAL_ERROR "the check passed without node_modules:\n${out}")
    endif()
    if(NOT out MATCHES "scripts/setup\\.sh")
      message(FATAL_ERROR "the stop does not name scripts/setup.sh:\n${out}")
    endif()
  elseif(NOT result EQUAL 0)
    message(FATAL_ERROR "the check failed on the installed tools:\n${out}")
  endif()
elseif(MODE STREQUAL "install")
  set(prefix ${WORK_DIR}/prefix)
  file(REMOVE_RECURSE ${prefix})
  execute_process(COMMAND ${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix ${prefix} --component fonts
    RESULT_VARIABLE result OUTPUT_VARIABLE out ERROR_VARIABLE out)
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "installing the fonts component failed:\n${out}")
  endif()
  foreach(face DejaVu Ubuntu NotoEmoji IcoMoonFree)
    set(licence ${prefix}/share/doc/sondrell/fonts/${face}-LICENSE.txt)
    if(NOT EXISTS ${licence})
      message(FATAL_ERROR "no licence text for ${face}: ${licence}")
    endif()
    file(SIZE ${licence} size)
    if(size LESS 100)
      message(FATAL_ERROR "the licence text of ${face} is empty")
    endif()
  endforeach()
else()
  message(FATAL_ERROR "unknown MODE '${MODE}'")
endif()
