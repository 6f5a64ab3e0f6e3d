# Builds the stand-in SDK folder: kernels and boot loaders of the known
# models, the include folder, and the three romfs images, made with the
# stand-in kzmkromfs itself.
#   -DSDK_ROOT=<folder holding the SDK> -DSOURCE=<sdk source> -DKZMKROMFS=<program>
set(sdk "${SDK_ROOT}/sdk-1.0.0#stub")
file(REMOVE_RECURSE "${sdk}")
file(MAKE_DIRECTORY "${sdk}/kernel" "${sdk}/usr")
file(COPY "${SOURCE}/usr/include" DESTINATION "${sdk}/usr")

foreach(model Z7r3 Z7r4)
    file(WRITE "${sdk}/kernel/${model}-kernel.bin" "Vantrel ${model} stand-in kernel\n")
endforeach()
# Only the Z7r3 has a boot loader of its own.
file(WRITE "${sdk}/kernel/Z7r3-boot.bin" "Vantrel Z7r3 stand-in boot loader\n")

foreach(image base install lua)
    execute_process(
        COMMAND "${KZMKROMFS}" -x .svn -o "${sdk}/kernel/${image}.romfs" --label ${image}
                -i "${SOURCE}/${image}"
        RESULT_VARIABLE result)
    if(NOT result EQUAL 0)
        message(FATAL_ERROR "kzmkromfs failed for ${image}.romfs: ${result}")
    endif()
endforeach()
