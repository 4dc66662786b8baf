# The optional libraries, found once for the whole build. Each one that is missing (or
# turned off) is replaced by the stub files in the missing/ folder of the library that
# uses it; the stubs stop with a message that names the Debian package to install.
option(TARN_WITH_NETCDF "Write UGRID files and read gridded rain (needs libnetcdf-dev)" ON)
option(TARN_WITH_GDAL "Read GeoTIFF DEMs and rasters, write GeoTIFF maps (needs libgdal-dev)" ON)
option(TARN_WITH_GMSH "Import Gmsh meshes and mesh DEMs (needs libgmsh-dev)" ON)
option(TARN_WITH_GUI "Build tarnwin and tarn's pictures (needs Qt 6: qt6-base-dev)" ON)
option(TARN_WITH_PETSC "One study over MPI processes (needs petsc-dev, libmetis-dev, libopenmpi-dev)" ON)

# A C library found by its header and its library file, as the INTERFACE target tarn_LIB;
# TARN_HAVE_NAME tells whether it was found (never looked for when TARN_WITH_NAME is off).
function(tarn_find_c_library name header lib missing)
  set(TARN_HAVE_${name} OFF PARENT_SCOPE)
  if(NOT TARN_WITH_${name})
    return()
  endif()
  find_path(${name}_INCLUDE_DIR ${header})
  find_library(${name}_LIBRARY ${lib})
  if(${name}_INCLUDE_DIR AND ${name}_LIBRARY)
    set(TARN_HAVE_${name} ON PARENT_SCOPE)
    add_library(tarn_${lib} INTERFACE)
    target_include_directories(tarn_${lib} INTERFACE ${${name}_INCLUDE_DIR})
    target_link_libraries(tarn_${lib} INTERFACE ${${name}_LIBRARY})
  else()
    message(STATUS "${missing}")
  endif()
endfunction()

tarn_find_c_library(NETCDF netcdf.h netcdf
  "netCDF not found (Debian: libnetcdf-dev): UGRID files and gridded rain are not built")

set(TARN_HAVE_GDAL OFF)
if(TARN_WITH_GDAL)
  find_package(GDAL CONFIG QUIET)
  if(NOT GDAL_FOUND)
    find_package(GDAL QUIET)
  endif()
  if(GDAL_FOUND)
    set(TARN_HAVE_GDAL ON)
  else()
    message(STATUS "GDAL not found (Debian: libgdal-dev): DEMs, rasters and GeoTIFF maps are not built")
  endif()
endif()

tarn_find_c_library(GMSH gmsh.h gmsh
  "Gmsh API not found (Debian: libgmsh-dev): import of .msh files and DEMs is not built")

set(TARN_HAVE_QT OFF)
if(TARN_WITH_GUI)
  find_package(Qt6 COMPONENTS Gui Widgets QUIET)
  if(Qt6_FOUND)
    set(TARN_HAVE_QT ON)
  else()
    message(STATUS "Qt 6 not found (Debian: qt6-base-dev): tarnwin and tarn's pictures are not built")
  endif()
endif()
set(TARN_HAVE_QT_SVG OFF)
if(TARN_HAVE_QT)
  find_package(Qt6 COMPONENTS Svg QUIET)
  if(Qt6Svg_FOUND)
    set(TARN_HAVE_QT_SVG ON)
  else()
    message(STATUS "Qt 6 SVG not found (Debian: qt6-svg-dev): tarn's pictures are not written as SVG")
  endif()
endif()

# The layer of one study over MPI processes (parallel/): PETSc for the level system, MPI
# for the halo and the sums, METIS for the partition; all three, or the stand-ins.
set(TARN_HAVE_PETSC OFF)
if(TARN_WITH_PETSC)
  find_package(PkgConfig QUIET)
  if(PKG_CONFIG_FOUND)
    pkg_check_modules(PETSC QUIET IMPORTED_TARGET PETSc)
  endif()
  set(MPI_CXX_SKIP_MPICXX ON)  # the C interface only, from C++
  find_package(MPI COMPONENTS CXX QUIET)
  find_path(METIS_INCLUDE_DIR metis.h)
  find_library(METIS_LIBRARY metis)
  if(PETSC_FOUND AND MPI_CXX_FOUND AND METIS_INCLUDE_DIR AND METIS_LIBRARY)
    set(TARN_HAVE_PETSC ON)
    add_library(tarn_metis INTERFACE)
    target_include_directories(tarn_metis INTERFACE ${METIS_INCLUDE_DIR})
    target_link_libraries(tarn_metis INTERFACE ${METIS_LIBRARY})
    find_program(TARN_MPIEXEC NAMES mpirun mpiexec)
  else()
    message(STATUS "PETSc, MPI or METIS not found (Debian: petsc-dev libopenmpi-dev libmetis-dev): "
                   "one study over MPI processes is not built")
  endif()
endif()

find_package(ZLIB REQUIRED)

# Only the tests and the benchmarks need these.
find_package(GTest QUIET)
if(NOT GTest_FOUND)
  message(STATUS "GoogleTest not found (Debian: libgtest-dev libgmock-dev): the tests are not built")
endif()
find_package(benchmark QUIET)
if(NOT benchmark_FOUND)
  message(STATUS "Google Benchmark not found (Debian: libbenchmark-dev): the benchmarks are not built")
endif()

# Sources of a library: the listed files, or their stand-ins in missing/ when HAVE is off.
function(tarn_pick out have)
  cmake_parse_arguments(P "" "" "WITH;WITHOUT" ${ARGN})
  if(${have})
    set(${out} ${${out}} ${P_WITH} PARENT_SCOPE)
  else()
    set(${out} ${${out}} ${P_WITHOUT} PARENT_SCOPE)
  endif()
endfunction()

# Links TARGET privately with the libraries after HAVE when HAVE is on.
function(tarn_link_if target have)
  if(${have})
    target_link_libraries(${target} PRIVATE ${ARGN})
  endif()
endfunction()
