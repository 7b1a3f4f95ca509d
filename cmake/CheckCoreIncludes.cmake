# Fails when a file of the core includes anything but the core's own headers, the platform API
# (platform/NAME.h, no deeper) or the C++ standard library. Follows the quoted includes it finds
# inside the source tree, so the platform API headers keep the same rule.
#
#   cmake -DFILES=file;file... -DROOT=source-root -P CheckCoreIncludes.cmake

cmake_policy(VERSION 3.20)

# The C++20 standard library, and the compiler's own x86 intrinsics (they come with the compiler,
# not the operating system, and are the same on every target).
set(allowed_system_headers
    algorithm any array atomic barrier bit bitset cassert cctype cerrno cfenv cfloat charconv chrono
    cinttypes climits clocale cmath codecvt compare complex concepts condition_variable coroutine
    csetjmp csignal cstdarg cstddef cstdint cstdio cstdlib cstring ctime cuchar cwchar cwctype deque
    exception execution filesystem format forward_list fstream functional future initializer_list
    iomanip ios iosfwd iostream istream iterator latch limits list locale map memory memory_resource
    mutex new numbers numeric optional ostream queue random ranges ratio regex scoped_allocator
    semaphore set shared_mutex source_location span sstream stack stdexcept stop_token streambuf
    string string_view syncstream system_error thread tuple type_traits typeindex typeinfo
    unordered_map unordered_set utility valarray variant vector version
    cpuid.h immintrin.h)

set(core_folder_pattern "^(startup|archive|inflate|ui)/[A-Za-z0-9_]+\\.h$")
set(platform_api_pattern "^platform/[A-Za-z0-9_]+\\.h$")

set(queue ${FILES})
set(seen)
set(faults)
while(queue)
    list(POP_FRONT queue file)
    if(file IN_LIST seen)
        continue()
    endif()
    list(APPEND seen ${file})
    file(RELATIVE_PATH shown ${ROOT} ${file})
    file(STRINGS ${file} lines REGEX "^[ \t]*#[ \t]*include")
    foreach(line ${lines})
        if(line MATCHES "#[ \t]*include[ \t]*<([^>]+)>")
            if(NOT CMAKE_MATCH_1 IN_LIST allowed_system_headers)
                list(APPEND faults "${shown}: includes <${CMAKE_MATCH_1}>, which is not the C++ standard library; reach the system through the platform API (platform/*.h)")
            endif()
        elseif(line MATCHES "#[ \t]*include[ \t]*\"([^\"]+)\"")
            set(name ${CMAKE_MATCH_1})
            if(name MATCHES "${core_folder_pattern}" OR name MATCHES "${platform_api_pattern}")
                if(EXISTS ${ROOT}/${name})
                    list(APPEND queue ${ROOT}/${name})
                endif()
            else()
                list(APPEND faults "${shown}: includes \"${name}\", which is neither the core's own header nor the platform API (platform/*.h), named from the source root")
            endif()
        else()
            list(APPEND faults "${shown}: \"${line}\" names no header plainly")
        endif()
    endforeach()
endwhile()

if(faults)
    list(JOIN faults "\n  " text)
    message(FATAL_ERROR "the core may include only its own headers, the platform API and the C++ standard library:\n  ${text}")
endif()
