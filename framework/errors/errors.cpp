#include "framework/errors/errors.h"

namespace nuvrel::errors {

namespace {
const std::string emptyText;
const std::vector<Error> noCauses;
}  // namespace

const std::string& Error::Text() const { return node_ ? node_->text : emptyText; }

const std::vector<Error>& Error::Causes() const { return node_ ? node_->causes : noCauses; }

Error New(std::string text) {
  return Error(std::make_shared<const Error::Node>(Error::Node{std::move(text), {}}));
}

const Error ErrInvalidArgument = New("invalid argument");
const Error ErrNotImplemented = New("not implemented");

Error WithCauses(std::string text, std::vector<Error> causes) {
  std::erase_if(causes, [](const Error& e) { return !e; });
  return Error(std::make_shared<const Error::Node>(Error::Node{std::move(text), std::move(causes)}));
}

Error Wrap(std::string_view context, const Error& cause) {
  if (!cause) return {};
  std::string text(context);
  text += ": ";
  text += cause.Text();
  return WithCause(std::move(text), cause);
}

Error Join(const std::vector<Error>& errs) {
  std::vector<Error> present;
  for (const auto& e : errs)
    if (e) present.push_back(e);
  if (present.empty()) return {};
  if (present.size() == 1) return present.front();
  std::string text;
  for (size_t i = 0; i < present.size(); ++i) {
    if (i) text += '\n';
    text += present[i].Text();
  }
  return WithCauses(std::move(text), std::move(present));
}

bool Is(const Error& err, const Error& target) {
  if (!err || !target) return !err && !target;
  if (err.node_ == target.node_) return true;
  for (const auto& c : err.node_->causes)
    if (Is(c, target)) return true;
  return false;
}

}  // namespace nuvrel::errors
