#pragma once
// Errors are values. A sentinel has a fixed text and is compared by identity; a wrapped error
// carries a full message and the causes it was made from, so Is sees through wraps and joins.
#include <exception>
#include <expected>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace nuvrel::errors {

class Error;
extern const Error ErrInvalidArgument;  // "invalid argument"
extern const Error ErrNotImplemented;   // "not implemented"

class Error {
 public:
  Error() = default;  // no error

  explicit operator bool() const { return node_ != nullptr; }
  const std::string& Text() const;

  // Causes this error was built from (empty for sentinels).
  const std::vector<Error>& Causes() const;

  friend Error New(std::string text);
  friend Error WithCauses(std::string text, std::vector<Error> causes);
  friend bool Is(const Error& err, const Error& target);
  friend bool operator==(const Error& a, const Error& b) { return a.node_ == b.node_; }

 private:
  struct Node {
    std::string text;
    std::vector<Error> causes;
  };
  explicit Error(std::shared_ptr<const Node> node) : node_(std::move(node)) {}
  std::shared_ptr<const Node> node_;
};

// A sentinel (or any leaf error) with a fixed text.
Error New(std::string text);
// An error whose whole message is `text` and that matches every cause under Is.
Error WithCauses(std::string text, std::vector<Error> causes);
inline Error WithCause(std::string text, Error cause) {
  return WithCauses(std::move(text), {std::move(cause)});
}
// "context: cause". An absent cause gives no error.
Error Wrap(std::string_view context, const Error& cause);
// One error listing each present error's text on its own line; none when all are absent;
// a single present error is returned as it is.
Error Join(const std::vector<Error>& errs);
// True when err is target or any error it was built from is.
bool Is(const Error& err, const Error& target);

// A fault: an unrecoverable condition (broken built-in data, a failed start-up registration).
// It travels as an exception up to the host boundary, where the fault guard stops and logs it.
class Fault : public std::exception {
 public:
  explicit Fault(Error err) : err_(std::move(err)) {}
  const char* what() const noexcept override { return err_.Text().c_str(); }
  const Error& Err() const { return err_; }

 private:
  Error err_;
};
[[noreturn]] inline void Panic(Error err) { throw Fault(std::move(err)); }

template <class T>
using Result = std::expected<T, Error>;

inline std::unexpected<Error> Fail(Error e) { return std::unexpected<Error>(std::move(e)); }

}  // namespace nuvrel::errors
