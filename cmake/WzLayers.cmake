# A source may include only the headers of its own target and of the
# targets it links (directly or through what those link), and a layer may
# not link upward or sideways. Both are checked by the build.
#
# Headers are included by their path from the top of the tree
# ("p2pstack/Utils.h"). When configuring, every header is given to the target
# built from its folder. Where one folder builds several targets, a header
# goes to the one that lists it among its sources, else to the target with a
# source of the same name (Wz_Log.h to wzsdk_log), else to the library with
# the most sources there. A header-only library lists its headers as its
# sources. The owners, each target's link closure and its files are written
# to wz_layers.txt, and the target wz_layer_check (part of every build) runs
# cmake/wz_check_includes.py over them: a source that includes a header of a
# target it does not link fails the build, naming both.

find_package(Python3 REQUIRED COMPONENTS Interpreter)
add_library(wz_includes INTERFACE)
target_include_directories(wz_includes INTERFACE ${PROJECT_SOURCE_DIR})
set(WZ_LAYER_MANIFEST ${PROJECT_BINARY_DIR}/wz_layers.txt)

function(_wz_collect_targets dir out)
  get_property(_t DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
  get_property(_subs DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
  foreach(_s IN LISTS _subs)
    _wz_collect_targets(${_s} _more)
    list(APPEND _t ${_more})
  endforeach()
  set(${out} ${_t} PARENT_SCOPE)
endfunction()

function(_wz_include_owners)
  set(_root ${PROJECT_SOURCE_DIR})
  set(_manifest "")
  set(_checked "")

  _wz_collect_targets(${_root} _all)
  set(_folders "")
  foreach(_t IN LISTS _all)
    get_target_property(_type ${_t} TYPE)
    if(NOT _type MATCHES "^(STATIC_LIBRARY|SHARED_LIBRARY|OBJECT_LIBRARY|MODULE_LIBRARY|INTERFACE_LIBRARY|EXECUTABLE)$")
      continue()
    endif()
    get_target_property(_sdir ${_t} SOURCE_DIR)
    get_target_property(_srcs ${_t} SOURCES)
    if(NOT _srcs)
      continue()
    endif()
    list(APPEND _with_sources ${_t})
    foreach(_s IN LISTS _srcs)
      if(_s MATCHES "\\$<")
        continue()
      endif()
      get_filename_component(_abs ${_s} ABSOLUTE BASE_DIR ${_sdir})
      if(_abs MATCHES "^${_root}/" AND NOT _abs MATCHES "^${PROJECT_BINARY_DIR}/"
         AND _abs MATCHES "\\.(c|cc|cpp|mm|h|hpp)$")
        file(RELATIVE_PATH _r ${_root} ${_abs})
        list(APPEND _files_${_t} ${_r})
      endif()
      # a test program that compiles a source of the tree also sees the
      # headers beside it; its own tree it sees through wz_includes
      if(NOT _abs MATCHES "^${_root}/" OR _abs MATCHES "^${PROJECT_BINARY_DIR}/"
         OR _abs MATCHES "^${_root}/(tests|fuzz|bench)/")
        continue()
      endif()
      get_filename_component(_d ${_abs} DIRECTORY)
      get_filename_component(_stem ${_abs} NAME_WE)
      string(MAKE_C_IDENTIFIER "${_d}" _key)
      if(_abs MATCHES "\\.(h|hpp)$")
        get_filename_component(_n ${_abs} NAME)
        list(APPEND _listed_${_key}_${_t} ${_n})
      elseif(_abs MATCHES "\\.(c|cc|cpp|mm)$")
        list(APPEND _stems_${_key}_${_t} ${_stem})
        if(NOT _type STREQUAL "EXECUTABLE")
          if(NOT DEFINED _count_${_key}_${_t})
            set(_count_${_key}_${_t} 0)
          endif()
          math(EXPR _count_${_key}_${_t} "${_count_${_key}_${_t}} + 1")
        endif()
      else()
        continue()
      endif()
      list(APPEND _targets_${_key} ${_t})
      list(REMOVE_DUPLICATES _targets_${_key})
      list(APPEND _folders ${_d})
    endforeach()
  endforeach()
  list(REMOVE_DUPLICATES _folders)

  set(_owning "")
  set(_linked "")
  foreach(_d IN LISTS _folders)
    string(MAKE_C_IDENTIFIER "${_d}" _key)
    # the library with the most sources here takes the headers nobody names
    set(_main "")
    set(_best 0)
    foreach(_t IN LISTS _targets_${_key})
      if(_count_${_key}_${_t} AND _count_${_key}_${_t} GREATER _best)
        set(_best ${_count_${_key}_${_t}})
        set(_main ${_t})
      endif()
    endforeach()
    file(GLOB _headers CONFIGURE_DEPENDS ${_d}/*.h ${_d}/*.hpp)
    foreach(_h IN LISTS _headers)
      get_filename_component(_n ${_h} NAME)
      get_filename_component(_stem ${_h} NAME_WE)
      set(_owners "")
      foreach(_t IN LISTS _targets_${_key})
        if(_n IN_LIST _listed_${_key}_${_t})
          list(APPEND _owners ${_t})
        endif()
      endforeach()
      if(NOT _owners)
        foreach(_t IN LISTS _targets_${_key})
          if(_stem IN_LIST _stems_${_key}_${_t})
            list(APPEND _owners ${_t})
          endif()
        endforeach()
      endif()
      if(NOT _owners)
        if(_main)
          set(_owners ${_main})
        else()
          set(_owners ${_targets_${_key}})
        endif()
      endif()
      file(RELATIVE_PATH _hrel ${_root} ${_h})
      list(APPEND _linked ${_hrel})
      list(JOIN _owners "," _o)
      string(APPEND _manifest "H\t${_hrel}\t${_o}\n")
      list(APPEND _checked ${_h})
      foreach(_t IN LISTS _owners)
        list(APPEND _files_${_t} ${_hrel})
      endforeach()
    endforeach()
  endforeach()

  # A header no target owns cannot be included from anywhere: say so.
  file(GLOB _tops LIST_DIRECTORIES true RELATIVE ${_root} ${_root}/*)
  foreach(_top IN LISTS _tops)
    if(NOT IS_DIRECTORY ${_root}/${_top} OR _top MATCHES "^(build|build-.*|tests|fuzz|bench|\\..*)$")
      continue()
    endif()
    file(GLOB_RECURSE _hs RELATIVE ${_root} ${_root}/${_top}/*.h ${_root}/${_top}/*.hpp)
    foreach(_h IN LISTS _hs)
      if(NOT _h IN_LIST _linked)
        message(WARNING "${_h} belongs to no target: add a source beside it to a target, or list it")
      endif()
    endforeach()
  endforeach()

  list(REMOVE_DUPLICATES _with_sources)
  foreach(_t IN LISTS _with_sources)
    if(NOT _files_${_t})
      continue()
    endif()
    _wz_link_closure(${_t} _reach)
    list(REMOVE_DUPLICATES _files_${_t})
    list(JOIN _reach "," _r)
    list(JOIN _files_${_t} "," _f)
    string(APPEND _manifest "T\t${_t}\t${_r}\t${_f}\n")
    foreach(_x IN LISTS _files_${_t})
      list(APPEND _checked ${_root}/${_x})
    endforeach()
  endforeach()
  file(CONFIGURE OUTPUT ${WZ_LAYER_MANIFEST} CONTENT "${_manifest}")

  list(REMOVE_DUPLICATES _checked)
  set(_stamp ${PROJECT_BINARY_DIR}/wz_layer_check.stamp)
  add_custom_command(OUTPUT ${_stamp}
    COMMAND ${Python3_EXECUTABLE} ${PROJECT_SOURCE_DIR}/cmake/wz_check_includes.py
            ${WZ_LAYER_MANIFEST} ${_root}
    COMMAND ${CMAKE_COMMAND} -E touch ${_stamp}
    DEPENDS ${WZ_LAYER_MANIFEST} ${PROJECT_SOURCE_DIR}/cmake/wz_check_includes.py ${_checked}
    COMMENT "Checking that sources include only what their targets link")
  add_custom_target(wz_layer_check ALL DEPENDS ${_stamp})
endfunction()

cmake_language(DEFER DIRECTORY ${PROJECT_SOURCE_DIR} CALL _wz_include_owners)

# What each layer must never reach, directly or through what it links. The
# include check stops a source from using a target it does not link; these
# stop a target from linking upward or sideways. Checked when configuring.
set(WZ_LAYER_RULES
  # the stack is plain C++ under everything
  "p2pstack: Qt6::Core"
  # the camera layer and the simulated camera hand pictures to the frame
  # bridge's receivers and know no views and no widgets
  "wzsdk_control: wzsdk_metalview wzclient_glviews Qt6::Widgets Qt6::OpenGL"
  "camsim_lib: wzsdk_metalview wzclient_glviews Qt6::Widgets Qt6::OpenGL"
  "wzsdk_framebridge: Qt6::Widgets Qt6::Gui"
  "wzsdk_player: wzsdk_metalview wzclient_glviews Qt6::Widgets Qt6::OpenGL"
  # Lanscout shares widget helpers with the client, not the client itself
  "lanscout_ui: wzclient_shell wzclient_database wzsdk_control"
  "lanscout_sdk: Qt6::Widgets"
  # the OpenGL views sit under the client's store and pages
  "wzclient_glviews: wzclient_database wzclient_shell"
  # the store and the shell sit under the pages
  "wzclient_database: wzclient_shell wzclient_devicemanage wzclient_liveview wzclient_settings wzclient_localplayback wzclient_onlineplayback"
  "wzclient_shell: wzclient_devicemanage wzclient_liveview wzclient_settings wzclient_localplayback wzclient_onlineplayback"
  "wzclient_devicemanage: wzclient_liveview wzclient_settings wzclient_localplayback wzclient_onlineplayback")

function(_wz_link_closure target out)
  set(_seen "")
  set(_todo ${target})
  while(_todo)
    list(POP_FRONT _todo _t)
    if(NOT TARGET ${_t})
      continue()
    endif()
    get_target_property(_real ${_t} ALIASED_TARGET)
    if(_real)
      set(_t ${_real})
    endif()
    if(_t IN_LIST _seen)
      continue()
    endif()
    list(APPEND _seen ${_t})
    get_target_property(_type ${_t} TYPE)
    set(_links "")
    if(NOT _type STREQUAL "INTERFACE_LIBRARY")
      get_target_property(_l ${_t} LINK_LIBRARIES)
      if(_l)
        list(APPEND _links ${_l})
      endif()
    endif()
    get_target_property(_il ${_t} INTERFACE_LINK_LIBRARIES)
    if(_il)
      list(APPEND _links ${_il})
    endif()
    foreach(_l IN LISTS _links)
      string(REGEX REPLACE "^\\$<LINK_ONLY:(.*)>$" "\\1" _l "${_l}")
      if(NOT _l MATCHES "\\$<")
        list(APPEND _todo ${_l})
      endif()
    endforeach()
  endwhile()
  set(${out} ${_seen} PARENT_SCOPE)
endfunction()

function(_wz_check_layers)
  set(_broken "")
  foreach(_rule IN LISTS WZ_LAYER_RULES)
    string(REGEX MATCH "^([^:]+): (.*)$" _m "${_rule}")
    set(_t ${CMAKE_MATCH_1})
    string(REPLACE " " ";" _forbidden "${CMAKE_MATCH_2}")
    if(NOT TARGET ${_t})
      continue()
    endif()
    _wz_link_closure(${_t} _reach)
    foreach(_f IN LISTS _forbidden)
      if(TARGET ${_f})
        get_target_property(_real ${_f} ALIASED_TARGET)
        if(_real)
          set(_f ${_real})
        endif()
      endif()
      if(_f IN_LIST _reach)
        string(APPEND _broken "\n  ${_t} reaches ${_f}")
      endif()
    endforeach()
  endforeach()
  if(_broken)
    message(FATAL_ERROR "Layers linked upward or sideways:${_broken}")
  endif()
endfunction()

cmake_language(DEFER DIRECTORY ${PROJECT_SOURCE_DIR} CALL _wz_check_layers)
