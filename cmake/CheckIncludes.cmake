# Fails when a file of a layer includes what the layer table (cmake/Layers.cmake) does not allow
# it. Follows the quoted includes it finds inside the source tree that lie in the layer's own
# folders or in the platform API, so that the headers they reach keep the rule too; the platform
# API's headers keep the API's own: the API and the C++ standard library alone.
#
#   cmake -DLAYER=name -DFILES=file;... -DROOT=source-root -DOWN=folder,... -DMAY=entry,...
#         [-DSTANDARD=ON] -P CheckIncludes.cmake
#
# OWN are the layer's folders, MAY what else it may include: "api" (platform/*.h, no deeper), a
# folder (the headers directly in it) or one header. With STANDARD, the only system headers
# allowed are the C++ standard library's.

cmake_policy(VERSION 3.20)

string(REPLACE "," ";" OWN "${OWN}")
string(REPLACE "," ";" MAY "${MAY}")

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

set(api_pattern "^platform/[A-Za-z0-9_]+\\.h$")

# Whether name lies directly in one of the folders.
function(in_folders name folders out_var)
    set(${out_var} FALSE PARENT_SCOPE)
    foreach(folder ${folders})
        string(REGEX REPLACE "([.+])" "\\\\\\1" quoted "${folder}")
        if(name MATCHES "^${quoted}/[A-Za-z0-9_]+\\.h$")
            set(${out_var} TRUE PARENT_SCOPE)
        endif()
    endforeach()
endfunction()

# Whether a file of the layer may include name, and whether the check follows it.
function(judge name allowed_var follow_var)
    in_folders("${name}" "${OWN}" own)
    set(allowed ${own})
    set(follow ${own})
    if(name MATCHES "${api_pattern}")
        set(follow TRUE)
        if("api" IN_LIST MAY)
            set(allowed TRUE)
        endif()
    elseif(name IN_LIST MAY)
        set(allowed TRUE)
    else()
        in_folders("${name}" "${MAY}" allowed_folder)
        if(allowed_folder)
            set(allowed TRUE)
        endif()
    endif()
    set(${allowed_var} ${allowed} PARENT_SCOPE)
    set(${follow_var} ${follow} PARENT_SCOPE)
endfunction()

set(may_entries)
foreach(folder ${OWN})
    list(APPEND may_entries "${folder}/")
endforeach()
foreach(entry ${MAY})
    if(entry STREQUAL "api")
        list(APPEND may_entries "the platform API")
    elseif(IS_DIRECTORY ${ROOT}/${entry} OR NOT entry MATCHES "\\.h$")
        list(APPEND may_entries "${entry}/")
    else()
        list(APPEND may_entries "${entry}")
    endif()
endforeach()
list(JOIN may_entries ", " may_text)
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
    # A header of the platform API keeps the API's rule, whichever layer reached it.
    set(API_HEADER FALSE)
    set(standard ${STANDARD})
    if(shown MATCHES "${api_pattern}")
        set(API_HEADER TRUE)
        set(standard TRUE)
    endif()
    file(STRINGS ${file} lines REGEX "^[ \t]*#[ \t]*include")
    foreach(line ${lines})
        if(line MATCHES "#[ \t]*include[ \t]*<([^>]+)>")
            if(standard AND NOT CMAKE_MATCH_1 IN_LIST allowed_system_headers)
                list(APPEND faults "${shown}: includes <${CMAKE_MATCH_1}>, which is not the C++ standard library; reach the system through the platform API (platform/*.h)")
            endif()
        elseif(line MATCHES "#[ \t]*include[ \t]*\"([^\"]+)\"")
            set(name ${CMAKE_MATCH_1})
            if(API_HEADER)
                set(allowed FALSE)
                set(follow FALSE)
                if(name MATCHES "${api_pattern}")
                    set(allowed TRUE)
                    set(follow TRUE)
                endif()
            else()
                judge("${name}" allowed follow)
            endif()
            if(NOT allowed)
                if(API_HEADER)
                    set(may "the platform API alone")
                else()
                    set(may "${may_text}")
                endif()
                list(APPEND faults "${shown}: includes \"${name}\", which the ${LAYER} may not: it may include ${may}, each named from the source root")
            elseif(follow AND EXISTS ${ROOT}/${name})
                list(APPEND queue ${ROOT}/${name})
            endif()
        else()
            list(APPEND faults "${shown}: \"${line}\" names no header plainly")
        endif()
    endforeach()
endwhile()

if(faults)
    list(JOIN faults "\n  " text)
    message(FATAL_ERROR "the layer table (cmake/Layers.cmake) does not allow these includes:\n  ${text}")
endif()
