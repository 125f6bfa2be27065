# Finds the three OpenCV modules we use without the libopencv-dev meta package,
# which would pull in VTK and MPI. Defines the target OpenCV::modules.
find_path(OpenCVModules_INCLUDE_DIR opencv2/core.hpp PATH_SUFFIXES opencv4)
foreach(module core imgproc calib3d)
    find_library(OpenCVModules_${module}_LIBRARY opencv_${module})
    list(APPEND OpenCVModules_LIBRARIES ${OpenCVModules_${module}_LIBRARY})
endforeach()

include(FindPackageHandleStandardArgs)
find_package_handle_standard_args(OpenCVModules REQUIRED_VARS OpenCVModules_INCLUDE_DIR
    OpenCVModules_core_LIBRARY OpenCVModules_imgproc_LIBRARY OpenCVModules_calib3d_LIBRARY)

if(OpenCVModules_FOUND AND NOT TARGET OpenCV::modules)
    add_library(OpenCV::modules INTERFACE IMPORTED)
    set_target_properties(OpenCV::modules PROPERTIES
        INTERFACE_INCLUDE_DIRECTORIES "${OpenCVModules_INCLUDE_DIR}"
        INTERFACE_LINK_LIBRARIES "${OpenCVModules_LIBRARIES}")
endif()
