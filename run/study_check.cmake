# The study check: a study read through the core's readers, its figures and the
# time-step advice.
add_library(tarncheck STATIC ${CMAKE_CURRENT_LIST_DIR}/study_check.cpp)
target_include_directories(tarncheck PUBLIC ${CMAKE_CURRENT_LIST_DIR})
target_link_libraries(tarncheck PUBLIC tarncore)
