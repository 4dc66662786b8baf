# Import: SMS 2DM, Gmsh .msh (Gmsh API), GeoTIFF DEMs (GDAL), GeoJSON lines and
# polygons, the DEM mesher (Gmsh + GDAL), roughness maps, the study writer, and the
# study inputs and scenario table an ensemble's members are written from.
# Gmsh and GDAL are optional: without one, the parts that need it are replaced by
# stubs that name the Debian package to install.
option(TARN_WITH_GMSH "Import Gmsh meshes and mesh DEMs (needs libgmsh-dev)" ON)
option(TARN_WITH_GDAL "Read GeoTIFF DEMs and roughness rasters (needs libgdal-dev)" ON)

set(TARN_IMPORT_DIR ${CMAKE_CURRENT_LIST_DIR})
set(TARN_IMPORT_SOURCES
  ${TARN_IMPORT_DIR}/imported_mesh.cpp
  ${TARN_IMPORT_DIR}/sms2dm.cpp
  ${TARN_IMPORT_DIR}/geojson.cpp
  ${TARN_IMPORT_DIR}/roughness_map.cpp
  ${TARN_IMPORT_DIR}/study_writer.cpp
  ${TARN_IMPORT_DIR}/study_inputs.cpp
  ${TARN_IMPORT_DIR}/scenario_table.cpp
  ${TARN_IMPORT_DIR}/study_builder.cpp
  ${TARN_IMPORT_DIR}/dem_mesher_lines.cpp
  ${TARN_IMPORT_DIR}/import_jobs.cpp
  ${TARN_IMPORT_DIR}/rain_zones.cpp)

set(TARN_HAVE_GMSH OFF)
if(TARN_WITH_GMSH)
  find_path(GMSH_INCLUDE_DIR gmsh.h)
  find_library(GMSH_LIBRARY gmsh)
  if(GMSH_INCLUDE_DIR AND GMSH_LIBRARY)
    set(TARN_HAVE_GMSH ON)
  else()
    message(STATUS "Gmsh API not found: tarn import of .msh files and DEMs is not built (libgmsh-dev)")
  endif()
endif()
set(TARN_HAVE_GDAL OFF)
if(TARN_WITH_GDAL)
  find_package(GDAL CONFIG QUIET)
  if(NOT GDAL_FOUND)
    find_package(GDAL QUIET)
  endif()
  if(GDAL_FOUND)
    set(TARN_HAVE_GDAL ON)
  else()
    message(STATUS "GDAL not found: tarn import of DEMs and roughness rasters is not built (libgdal-dev)")
  endif()
endif()

if(TARN_HAVE_GMSH)
  list(APPEND TARN_IMPORT_SOURCES ${TARN_IMPORT_DIR}/gmsh_mesh.cpp)
else()
  list(APPEND TARN_IMPORT_SOURCES ${TARN_IMPORT_DIR}/gmsh_missing.cpp)
endif()
if(TARN_HAVE_GDAL)
  list(APPEND TARN_IMPORT_SOURCES ${TARN_IMPORT_DIR}/dem.cpp)
else()
  list(APPEND TARN_IMPORT_SOURCES ${TARN_IMPORT_DIR}/gdal_missing.cpp)
endif()
if(TARN_HAVE_GMSH AND TARN_HAVE_GDAL)
  list(APPEND TARN_IMPORT_SOURCES ${TARN_IMPORT_DIR}/dem_mesher.cpp)
else()
  list(APPEND TARN_IMPORT_SOURCES ${TARN_IMPORT_DIR}/dem_mesher_missing.cpp)
endif()

add_library(tarnimport STATIC ${TARN_IMPORT_SOURCES})
target_include_directories(tarnimport PUBLIC ${TARN_IMPORT_DIR})
target_link_libraries(tarnimport PUBLIC tarncore)
target_compile_definitions(tarnimport PUBLIC
  TARN_HAVE_GMSH=$<BOOL:${TARN_HAVE_GMSH}> TARN_HAVE_GDAL=$<BOOL:${TARN_HAVE_GDAL}>)
if(TARN_HAVE_GMSH)
  target_include_directories(tarnimport PRIVATE ${GMSH_INCLUDE_DIR})
  target_link_libraries(tarnimport PUBLIC ${GMSH_LIBRARY})
endif()
if(TARN_HAVE_GDAL)
  target_link_libraries(tarnimport PUBLIC GDAL::GDAL)
endif()
# the tests compile their Gmsh and GDAL fixtures only where the build has them
set(TARN_HAVE_GMSH ${TARN_HAVE_GMSH} PARENT_SCOPE)
set(TARN_HAVE_GDAL ${TARN_HAVE_GDAL} PARENT_SCOPE)
