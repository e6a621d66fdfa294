// The byte stream of one accepted connection. Every read and write of a
// connection goes through it, so a stream with a handshake of its own can
// take the place of the plain socket without the server changing.
#pragma once

#include <cstddef>
#include <functional>
#include <memory>

namespace kxserver {

enum class TIoStatus {
  Done,       // count bytes moved (at least one)
  WantRead,   // nothing moved: try again once the socket is readable
  WantWrite,  // nothing moved: try again once the socket is writable
  Closed,     // the peer ended the stream in order (reads only)
  Failed,     // the stream cannot go on
};

// Never blocks: the socket is non-blocking. A stream with a handshake does
// it within Read and Write, which is why either may want the other
// direction. Bytes a stream holds already read from its socket must be given
// out by Read before it answers WantRead: the server reads on until then.
// A stream may raise instead of answering Failed; the server then drops the
// connection with the exception's text.
class TStream {
 public:
  virtual ~TStream() = default;
  // The socket the server polls for this stream.
  virtual int Fd() const = 0;
  virtual TIoStatus Read(char* buffer, size_t size, size_t& count) = 0;
  virtual TIoStatus Write(const char* data, size_t size, size_t& count) = 0;
  // True while a handshake is still to be done: its next step, within Read
  // or Write, may cost the server far more than moving bytes.
  virtual bool Handshaking() const { return false; }
};

// Makes the stream of a connection just accepted; the stream owns fd from the
// call on, also when the factory raises.
using TStreamFactory = std::function<std::unique_ptr<TStream>(int fd)>;

// The socket itself.
std::unique_ptr<TStream> PlainStream(int fd);

}  // namespace kxserver
