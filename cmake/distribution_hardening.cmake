# The distribution's hardening flags (Debian's dpkg-buildflags with hardening=+all): exactly what
# that feature adds to the compiler, preprocessor and linker flags, so the build type keeps its own
# optimisation and debug flags; on every release, what Debian 13 adds as well. Instrumented builds (sanitizers, fuzzing) and unoptimised ones
# (_FORTIFY_SOURCE needs optimisation) are left alone.
find_program(DPKG_BUILDFLAGS dpkg-buildflags)
if(APPLE OR NOT DPKG_BUILDFLAGS OR ZODOZU_SANITIZE OR ZODOZU_FUZZ OR CMAKE_BUILD_TYPE STREQUAL "Debug")
  return()
endif()

# hardening_flags(<out> <CFLAGS|CPPFLAGS|LDFLAGS>): the flags hardening=+all adds over hardening=-all.
function(hardening_flags out kind)
  foreach(setting IN ITEMS +all -all)
    execute_process(COMMAND "${CMAKE_COMMAND}" -E env "DEB_BUILD_MAINT_OPTIONS=hardening=${setting}"
                            "${DPKG_BUILDFLAGS}" --get ${kind}
                    OUTPUT_VARIABLE flags OUTPUT_STRIP_TRAILING_WHITESPACE RESULT_VARIABLE failed)
    if(failed)
      message(FATAL_ERROR "dpkg-buildflags --get ${kind} failed")
    endif()
    separate_arguments(flags_${setting} UNIX_COMMAND "${flags}")
  endforeach()
  list(REMOVE_ITEM flags_+all ${flags_-all})
  set(${out} ${flags_+all} PARENT_SCOPE)
endfunction()

hardening_flags(_compile CFLAGS)
hardening_flags(_preprocess CPPFLAGS)
hardening_flags(_link LDFLAGS)
# Debian 13's flags add stack-clash and control-flow protection, which Debian 12's GCC has as well:
# every release's build gets both, where the compiler takes them for the target (-fcf-protection
# is x86's).
include(CheckCCompilerFlag)
include(CheckCXXCompilerFlag)
foreach(flag IN ITEMS -fstack-clash-protection -fcf-protection)
  string(MAKE_C_IDENTIFIER "ZODOZU_TAKES${flag}" taken)
  check_c_compiler_flag(${flag} ${taken}_C)
  check_cxx_compiler_flag(${flag} ${taken}_CXX)
  if(${taken}_C AND ${taken}_CXX AND NOT flag IN_LIST _compile)
    list(APPEND _compile ${flag})
  endif()
endforeach()
add_compile_options(${_compile} ${_preprocess})
# As linker flags rather than link options, which a target may reset (the page bridge drops the
# sanitizers' that way).
list(JOIN _link " " _link_text)
foreach(kind IN ITEMS EXE SHARED MODULE)
  string(APPEND CMAKE_${kind}_LINKER_FLAGS " ${_link_text}")
endforeach()
message(STATUS "Distribution hardening: ${_compile} ${_preprocess} ${_link}")
