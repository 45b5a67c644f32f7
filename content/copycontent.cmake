cmake_minimum_required(VERSION 3.25)
# Copies a program folder's built-in content into another program folder:
# everything but the programs a build links into it, which each build makes
# for itself.
#   cmake -DFROM=<program folder> -DTO=<program folder> -P copycontent.cmake
set(programs ovalis6 recorder updater conver)
file(GLOB entries RELATIVE ${FROM} ${FROM}/*)
foreach(entry IN LISTS entries)
  if(entry IN_LIST programs)
    continue()
  endif()
  file(COPY ${FROM}/${entry} DESTINATION ${TO})
endforeach()
