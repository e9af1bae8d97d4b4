# quv_embed_resources(<target> <resource-dir> [NAMES_FROM_FILENAMES])
# Embeds every file under <resource-dir> into <target> as a named resource that
# platform/rtl/Resources.h finds (FindRCData, GetResourceStream). A resource's name is its path
# below <resource-dir> without its last extension, upper-cased ("icons/expand.png" ->
# "ICONS/EXPAND"); with NAMES_FROM_FILENAMES it is the file name alone ("EXPAND"), as RCDATA
# names are, and two files of one name are an error. The table is generated at build time and rebuilt when a file
# changes; a file added or removed re-runs the configuration.
set(QUV_EMBED_SCRIPT ${CMAKE_CURRENT_LIST_DIR}/QUVEmbedResources.cmake)

function(quv_embed_resources target dir)
  cmake_parse_arguments(ARG "NAMES_FROM_FILENAMES" "" "" ${ARGN})
  get_filename_component(dir ${dir} ABSOLUTE)
  file(GLOB_RECURSE files CONFIGURE_DEPENDS LIST_DIRECTORIES false ${dir}/*)
  list(SORT files)

  get_property(count TARGET ${target} PROPERTY QUV_RESOURCE_BLOCKS)
  if(NOT count)
    set(count 0)
  endif()
  math(EXPR next "${count} + 1")
  set_property(TARGET ${target} PROPERTY QUV_RESOURCE_BLOCKS ${next})
  string(MAKE_C_IDENTIFIER "quv_resources_${target}_${count}" anchor)

  set(manifest "")
  set(names "")
  foreach(file IN LISTS files)
    if(ARG_NAMES_FROM_FILENAMES)
      get_filename_component(name ${file} NAME_WLE)
    else()
      file(RELATIVE_PATH rel ${dir} ${file})
      get_filename_component(folder ${rel} DIRECTORY)
      get_filename_component(name ${rel} NAME_WLE)
      if(folder)
        set(name "${folder}/${name}")
      endif()
    endif()
    string(TOUPPER "${name}" name)
    if(name IN_LIST names)
      message(FATAL_ERROR "quv_embed_resources: two files named ${name} in ${dir}")
    endif()
    list(APPEND names "${name}")
    string(APPEND manifest "${name}|${file}\n")
  endforeach()

  set(out_dir ${CMAKE_CURRENT_BINARY_DIR}/${target}_resources)
  set(list_file ${out_dir}/${anchor}.txt)
  set(source ${out_dir}/${anchor}.cpp)
  file(MAKE_DIRECTORY ${out_dir})
  file(CONFIGURE OUTPUT ${list_file} CONTENT "${manifest}" @ONLY)
  add_custom_command(OUTPUT ${source}
    COMMAND ${CMAKE_COMMAND} -DLIST_FILE=${list_file} -DOUTPUT=${source} -DANCHOR=${anchor}
            -P ${QUV_EMBED_SCRIPT}
    DEPENDS ${files} ${list_file} ${QUV_EMBED_SCRIPT}
    COMMENT "Embedding resources of ${target} from ${dir}"
    VERBATIM)
  target_sources(${target} PRIVATE ${source})

  # A static library's registration object is referenced by nothing; make its users pull it in.
  get_target_property(type ${target} TYPE)
  if(type STREQUAL "STATIC_LIBRARY")
    target_link_options(${target} INTERFACE "LINKER:--undefined=${anchor}")
  endif()
endfunction()
