cmake_minimum_required(VERSION 3.25)
# Copies the files a list names (one a line, relative to the program folder)
# from one program folder into another, and the list beside them.
#   cmake -DFROM=<program folder> -DTO=<program folder> -DLIST=<list> -DLIST_TO=<list> -P copyconfig.cmake
file(STRINGS ${LIST} files)
foreach(rel IN LISTS files)
  get_filename_component(folder ${TO}/${rel} DIRECTORY)
  file(COPY ${FROM}/${rel} DESTINATION ${folder})
endforeach()
file(COPY_FILE ${LIST} ${LIST_TO})
