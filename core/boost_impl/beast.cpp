// Boost.Beast's compiled part: buffers, the HTTP parser and fields, WebSocket framing, zlib
// (see CMakeLists.txt).
#include <boost/beast/src.hpp>
