find_package(Threads REQUIRED)
find_package(Qt6 6.4 REQUIRED COMPONENTS Core Gui Pdf)
find_package(QCoro6 REQUIRED COMPONENTS Core)
find_package(OpenSSL 3 REQUIRED)
find_package(PkgConfig REQUIRED)
pkg_check_modules(AVAHI REQUIRED IMPORTED_TARGET avahi-client)

# Standalone Asio is header-only; only .cpp files of the network layer include it.
find_path(ASIO_INCLUDE_DIR asio.hpp REQUIRED)
add_library(tavrin_asio INTERFACE)
target_include_directories(tavrin_asio SYSTEM INTERFACE ${ASIO_INCLUDE_DIR})
# Asio picks aligned_alloc or operator new by include order; one choice everywhere keeps
# allocation and release matched.
target_compile_definitions(tavrin_asio INTERFACE ASIO_STANDALONE ASIO_NO_DEPRECATED ASIO_DISABLE_STD_ALIGNED_ALLOC)
target_link_libraries(tavrin_asio INTERFACE Threads::Threads)

if(TAVRIN_BUILD_TESTS)
    find_package(GTest REQUIRED)
endif()
if(TAVRIN_BUILD_BENCH)
    find_package(benchmark REQUIRED)
endif()
