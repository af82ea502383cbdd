# One object library per game folder, built from every .cpp below it. Components register
# themselves from static initialisers, so programs take every object file (df_link_game)
# instead of letting an archive drop the unreferenced ones.
function(df_module name dir)
  file(GLOB_RECURSE _src CONFIGURE_DEPENDS "${dir}/*.cpp")
  if(NOT _src)
    set(_src "${CMAKE_SOURCE_DIR}/cmake/empty.cpp")
  endif()
  add_library(${name} OBJECT ${_src})
  target_include_directories(${name} PUBLIC ${CMAKE_SOURCE_DIR})
  target_link_libraries(${name} PUBLIC ${ARGN})
endfunction()

# Every game library; linking one directly adds its object files, each exactly once.
set(DF_GAME_LIBS df_app_core df_ui df_gameplay df_services df_localisation df_persistence df_platform df_engine
    CACHE INTERNAL "")
function(df_link_game target)
  target_link_libraries(${target} PRIVATE ${DF_GAME_LIBS})
endfunction()

# Tests and benchmarks share one copy of the game's code (and its debug information) in a
# shared library, instead of each program carrying the whole game. The game binary itself keeps
# linking the objects, so it starts without the extra library.
function(df_link_game_shared target)
  if(TARGET df_game_shared)
    target_link_libraries(${target} PRIVATE df_game_shared)
  else()
    df_link_game(${target})
  endif()
endfunction()
