// A value or the product's pt-BR error text.
#pragma once

#include <string>
#include <utility>
#include <variant>

namespace pravelin::modelos {

struct Failure {
  std::string text;
};

template <class T>
class Result {
 public:
  Result(T value) : state_(std::move(value)) {}
  Result(Failure failure) : state_(std::move(failure)) {}

  bool ok() const { return state_.index() == 0; }
  explicit operator bool() const { return ok(); }
  T& value() { return std::get<0>(state_); }
  const T& value() const { return std::get<0>(state_); }
  T& operator*() { return value(); }
  T* operator->() { return &value(); }
  const std::string& error() const { return std::get<1>(state_).text; }

 private:
  std::variant<T, Failure> state_;
};

inline Failure fail(std::string text) { return Failure{std::move(text)}; }

}  // namespace pravelin::modelos
