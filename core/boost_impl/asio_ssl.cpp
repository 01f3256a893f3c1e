// Boost.Asio's TLS engine and context (see CMakeLists.txt).
#include <boost/asio/ssl/impl/src.hpp>
