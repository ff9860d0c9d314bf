# What the font build needs before anything is configured. Kept apart from the build files so a
# script can run the same check on another folder.

# Stops configuring, with a line naming scripts/setup.sh, unless node, the npm packages in the
# modules folder (scripts/fonts/node_modules), python's fontTools and DejaVu Sans in dejavu_dir
# are installed.
function(sondrell_check_font_tools modules python dejavu_dir)
  find_program(SONDRELL_NODE node)
  if(NOT SONDRELL_NODE OR NOT EXISTS ${modules}/svg2ttf/package.json)
    message(FATAL_ERROR "The font build needs node and scripts/fonts/node_modules: run scripts/setup.sh")
  endif()
  execute_process(COMMAND ${python} -c "import fontTools" RESULT_VARIABLE fonttools_missing
    OUTPUT_QUIET ERROR_QUIET)
  if(fonttools_missing OR NOT EXISTS ${dejavu_dir}/DejaVuSans.ttf)
    message(FATAL_ERROR "The font build needs python3-fonttools and fonts-dejavu-core: run scripts/setup.sh")
  endif()
endfunction()
