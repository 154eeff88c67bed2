// The non-template code of the WebSocket and asynchronous-I/O library, compiled once for every user.
#include <boost/asio/impl/src.hpp>
#include <boost/asio/ssl/impl/src.hpp>
#include <boost/beast/src.hpp>
