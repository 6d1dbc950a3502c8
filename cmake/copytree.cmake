# SPDX-License-Identifier: MIT
# cmake -DFROM=dir -DTO=dir -P copytree.cmake: copies the files of FROM into
# TO, only those that differ, so that programs reading TO meanwhile (tests
# running beside a build) never see a file being rewritten for nothing.
file(GLOB_RECURSE files RELATIVE ${FROM} ${FROM}/*)
foreach(f ${files})
  get_filename_component(dir ${TO}/${f} DIRECTORY)
  file(MAKE_DIRECTORY ${dir})
  file(COPY_FILE ${FROM}/${f} ${TO}/${f} ONLY_IF_DIFFERENT)
endforeach()
